// Decoding plus hand-off speed per codec, as a multiple of real time on one core: a 30 s
// tone read from memory, decoded by the stream road's decoders and handed over in chunks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "audio/decode/decode_stream.h"
#include "support/tone_media.h"

namespace {

using namespace halcyra;
using audio::decode::Codec;
namespace tf = test_support::tone_format;

// Length in seconds of every generated tone; at the 44100 Hz the counter below assumes, one stream
// is 1,323,000 frames.
constexpr double SECONDS = 30;

// Hands out the bytes of a string it only refers to, front to back, so the string must outlive the
// source; once every byte is given out, each read returns 0.
class MemorySource final : public audio::media::ByteSource {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
  Result<std::size_t> read(std::span<std::byte> buffer) override {
    // Takes the smaller of the buffer's room and the bytes left, so a 4096-byte buffer with 10
    // bytes left gets 10, and a read at the end gets 0.
    const std::size_t n = std::min(buffer.size(), bytes_.size() - at_);
    std::memcpy(buffer.data(), bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

// Each round builds a fresh channel, sink and source, decodes the whole stream, then drains the
// channel, counting frames as samples divided by channels; a decode error skips the benchmark with
// its text.
void decode(benchmark::State& state, Codec codec, std::string hint, const std::string& bytes) {
  std::size_t frames = 0;
  for (auto _ : state) {
    // Room for every chunk of the stream, so the hand-off never waits for a reader.
    auto [tx, rx] = sync::bounded<audio::decode::Chunk>(1000);
    audio::decode::PcmSink sink(std::move(tx), std::make_shared<std::atomic<bool>>(false));
    MemorySource source(bytes);
    if (auto done = audio::decode::decode_stream(codec, source, hint, sink); !done) {
      state.SkipWithError(done.error().full().c_str());
      return;
    }
    while (auto chunk = rx.try_recv()) frames += chunk->samples.size() / chunk->channels;
  }
  // As a rate, the frames turned into seconds at 44100 Hz are divided by the wall time measured,
  // so 10 rounds of 30 s done in 0.3 s report 1000.
  state.counters["x_realtime"] =
      benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}

// Makes each format's bytes once and keeps them in a static map, whose entries stay at the same
// address, so the references handed out stay valid; "he-aac" comes from a separate generator.
const std::string& tone(std::string_view format) {
  static std::map<std::string, std::string> made;
  auto& bytes = made[std::string(format)];
  if (bytes.empty()) {
    bytes = format == "he-aac" ? test_support::fdk_he_aac_adts({SECONDS})
                               : test_support::ffmpeg_tone(format, {SECONDS});
  }
  return bytes;
}

void register_all() {
  struct Entry {
    const char* name;
    Codec codec;
    const char* hint;
    std::string_view format;
  };
  // Both AAC profiles go to Codec::Aac; every other format goes to Codec::Other with its hint.
  for (const Entry& e :
       {Entry{"MP3", Codec::Other, "mp3", tf::MP3}, Entry{"AAC-LC", Codec::Aac, "aac", tf::AAC_LC},
        Entry{"HE-AAC", Codec::Aac, "aac", "he-aac"},
        Entry{"Vorbis", Codec::Other, "ogg", tf::VORBIS},
        Entry{"FLAC", Codec::Other, "flac", tf::FLAC},
        Entry{"WAV", Codec::Other, "wav", tf::WAV}}) {
    // The tone is made here, before any timing starts, and the benchmark keeps a reference to it.
    const std::string& bytes = tone(e.format);
    benchmark::RegisterBenchmark(
        e.name, [=, &bytes](benchmark::State& state) { decode(state, e.codec, e.hint, bytes); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered by
  // then.
  register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
