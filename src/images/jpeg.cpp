#include "images/jpeg.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared before it
#include <jpeglib.h>
// clang-format on

#include <fmt/format.h>

#include <algorithm>
#include <csetjmp>
#include <string>

namespace halcyra::images {

namespace {

enum class Abort { None, Failed, OverScanLimit, Stopped };

// Everything a decode touches lives here, outside the frame that calls setjmp: after the
// jump, only what was stored through this record is known.
struct Decoder {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  const std::stop_token* stop = nullptr;
  int scan_limit = 0;
  Abort abort = Abort::None;
  char message[JMSG_LENGTH_MAX] = {};
  Pixels pixels;
  std::vector<std::uint8_t> cmyk_row;
};

Decoder& decoder_of(j_common_ptr info) {
  return *static_cast<Decoder*>(info->client_data);
}

[[noreturn]] void abort_decode(Decoder& decoder, Abort why) {
  decoder.abort = why;
  std::longjmp(decoder.jump, 1);
}

[[noreturn]] void abort_failed(Decoder& decoder, const char* why) {
  std::snprintf(decoder.message, sizeof decoder.message, "%s", why);
  abort_decode(decoder, Abort::Failed);
}

[[noreturn]] void on_error(j_common_ptr info) {
  Decoder& decoder = decoder_of(info);
  info->err->format_message(info, decoder.message);
  abort_decode(decoder, Abort::Failed);
}

// Warnings (corrupt data that the decoder steps over) are not worth a line each.
void on_message(j_common_ptr) {}

// Called before each row of blocks of every pass and between the scans it reads.
void on_progress(j_common_ptr info) {
  Decoder& decoder = decoder_of(info);
  if (decoder.stop->stop_requested()) abort_decode(decoder, Abort::Stopped);
  if (decoder.info.input_scan_number > decoder.scan_limit)
    abort_decode(decoder, Abort::OverScanLimit);
}

int scan_limit(std::uint64_t pixels) {
  return int(std::min<std::uint64_t>(MAX_JPEG_SCANS,
                                     MAX_JPEG_SCAN_PIXELS / std::max<std::uint64_t>(pixels, 1)));
}

// Adobe's CMYK JPEGs store the inks inverted, as nearly every CMYK JPEG does.
void cmyk_to_rgba(const std::uint8_t* cmyk, std::uint8_t* rgba, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
    const unsigned k = cmyk[3];
    for (int c = 0; c < 3; ++c) rgba[c] = std::uint8_t(cmyk[c] * k / 255);
    rgba[3] = 255;
  }
}

// False when the decode was aborted; `decoder.abort` says why. Holds no object of its own
// that a jump could skip.
bool run(Decoder& decoder, std::span<const std::byte> bytes, Result<void>& size_check) {
  if (setjmp(decoder.jump)) return false;
  jpeg_decompress_struct& info = decoder.info;
  jpeg_create_decompress(&info);
  info.progress = &decoder.progress;
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  size_check = check_decode_limits(info.image_width, info.image_height, 32);
  if (!size_check) return false;
  decoder.scan_limit = scan_limit(std::uint64_t(info.image_width) * info.image_height);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  decoder.pixels = Pixels(int(info.output_width), int(info.output_height));
  if (decoder.pixels.width() != int(info.output_width)) abort_failed(decoder, "out of memory");
  if (cmyk) decoder.cmyk_row.resize(std::size_t(info.output_width) * 4);
  while (info.output_scanline < info.output_height) {
    std::uint8_t* target = decoder.pixels.at(0, int(info.output_scanline));
    JSAMPROW row = cmyk ? decoder.cmyk_row.data() : target;
    // A source in memory never suspends: each call gives its row.
    if (jpeg_read_scanlines(&info, &row, 1) != 1) abort_failed(decoder, "no row read");
    if (cmyk) cmyk_to_rgba(decoder.cmyk_row.data(), target, info.output_width);
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

bool looks_like_jpeg(std::span<const std::byte> bytes) {
  return bytes.size() >= 2 && bytes[0] == std::byte{0xFF} && bytes[1] == std::byte{0xD8};
}

Result<Pixels> decode_jpeg(std::span<const std::byte> bytes, const std::stop_token& stop) {
  Decoder decoder;
  decoder.stop = &stop;
  decoder.info.err = jpeg_std_error(&decoder.errors);
  decoder.errors.error_exit = on_error;
  decoder.errors.output_message = on_message;
  decoder.info.client_data = &decoder;
  decoder.progress.progress_monitor = on_progress;

  Result<void> size_check;
  const bool decoded = run(decoder, bytes, size_check);
  const int scans = decoder.info.input_scan_number;
  const JDIMENSION width = decoder.info.image_width, height = decoder.info.image_height;
  jpeg_destroy_decompress(&decoder.info);  // also after a failed create: its memory is null
  if (decoded) return std::move(decoder.pixels);
  if (!size_check) return fail(std::move(size_check.error()));
  switch (decoder.abort) {
    case Abort::Stopped:
      return fail(Error::stopped("decoding stopped"));
    case Abort::OverScanLimit:
      return fail(Error::other(
          fmt::format("JPEG of {}x{} pixels in {} scans or more exceeds the decoding limit", width,
                      height, scans)));
    case Abort::None:
    case Abort::Failed:
      break;
  }
  return fail(Error::other(fmt::format("decoding jpeg failed: {}", decoder.message)));
}

}  // namespace halcyra::images
