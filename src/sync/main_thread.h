#pragma once
// The main thread's role: the application marks the thread that runs its event loop, and code
// whose state belongs to that thread (entities, globals) or that must never block it
// (network requests) checks where it runs. A broken rule ends the program with a message that
// names it. Before any thread is marked (tools, the play mode) every check passes.

#include <string_view>

namespace halcyra::sync {

// Makes the calling thread the main thread, for the rest of the process.
void mark_main_thread();

// Whether the calling thread is the marked main thread; false while none is marked.
bool is_main_thread();

// End the program, naming `what`, when called off the main thread (while one is marked).
void expect_main_thread(std::string_view what);
// End the program, naming `what`, when called on the main thread.
void expect_off_main_thread(std::string_view what);

}  // namespace halcyra::sync
