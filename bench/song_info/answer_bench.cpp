// itunes::parse_response on the largest answer a lookup reads (1 MiB), of real tracks and of
// empty objects, the shape that costs a reader that looks back at earlier siblings most.
// Goal: a few milliseconds, growing linearly with the answer.
#include <benchmark/benchmark.h>

#include <string>

#include "song_info/itunes.h"

namespace {

constexpr std::size_t ANSWER_LIMIT = 1'048'576;

std::string answer_of(std::string_view track) {
  std::string body = "{\"results\":[";
  const std::size_t closing = 2;
  while (body.size() + track.size() + 1 + closing <= ANSWER_LIMIT) {
    if (body.back() != '[') body += ',';
    body += track;
  }
  return body + "]}";
}

void parse(benchmark::State& state, std::string_view track) {
  const std::string body = answer_of(track);
  for (auto _ : state) {
    auto tracks = halcyra::song_info::itunes::parse_response(body);
    if (!tracks) state.SkipWithError("the answer does not parse");
    benchmark::DoNotOptimize(tracks);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * body.size()));
}

void BM_ParseEmptyObjects(benchmark::State& state) {
  parse(state, "{}");
}

void BM_ParseTracks(benchmark::State& state) {
  parse(state, R"({"artistName":"Nina Blue","collectionName":"Late Hours","releaseDate":)"
               R"("2019-03-01T08:00:00Z","artworkUrl100":"https://img.test/a/100x100bb.jpg"})");
}

BENCHMARK(BM_ParseEmptyObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTracks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
