#include "http/http.h"
#include "logging/logging.h"

int main() {
  halcyra::logging::init();
  halcyra::http::global_init();
  return 0;
}
