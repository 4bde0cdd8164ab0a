// A 10 MB text file read line by line and written line by line through a
// file channel (IOChan over xDevData over the file layer), against the same
// work done with the platform's streams in the same run: reading with an
// fgetc loop, writing with fputs.
//
//   bench_channels --count FUNCTION N
//       reads or writes the first N lines of a file of 4000 (FUNCTION
//       TextRead, fgetc, TextWrite, fputs) as the benchmarks do and nothing
//       else; scripts/strings-instructions.sh counts the instructions of two
//       N and divides the difference: instructions per line
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "krt_channels.h"
#include "krt_services.h"

namespace {

constexpr size_t kFileSize = 10 * 1024 * 1024;

std::vector<std::string> lines;  // without their line ends
std::string text_path, out_path;

// Lines of 0 to 120 printable characters, from a fixed seed, up to `size`
// bytes.
void make_text(size_t size = kFileSize) {
  std::mt19937 rng(13);
  size_t total = 0;
  while (total < size) {
    std::string line(rng() % 121, ' ');
    for (char &ch : line) ch = char(' ' + rng() % 95);
    total += line.size() + 1;
    lines.push_back(std::move(line));
  }
  FILE *f = fopen(text_path.c_str(), "wb");
  for (const std::string &line : lines) fprintf(f, "%s\n", line.c_str());
  fclose(f);
}

struct Chan {
  IOChan_ChanId cid;
  KRT_File file;
  IOLink_DeviceTablePtr table;
};

Chan open_chan(const std::string &path, uint32_t file_flags, uint8_t flags) {
  Chan c{};
  IOLink_DeviceId did;
  xDevData_GetDID(&did);
  KRT_fOpen(&c.file, path.c_str(), file_flags);
  IOLink_MakeChan(did, &c.cid);
  c.table = IOLink_DeviceTablePtrValue(c.cid, did, 0, "", 0);
  void *name;
  uint8_t res;
  xDevData_MakeName(&name, path.c_str(), uint32_t(path.size() + 1), &res);
  xDevData_Open(c.table, c.file, name, flags, 0, &res);
  return c;
}

void close_chan(Chan &c) {
  IOLink_DeviceId did;
  xDevData_GetDID(&did);
  xDevData_Close(c.table);
  KRT_fClose(&c.file);
  IOLink_UnMakeChan(did, &c.cid);
}

// One line read, as the benchmarks and the count mode read it: false at the
// end of the input.
bool channel_line(const Chan &c, char (&line)[256]) {
  for (;;) {
    uint32_t n;
    IOChan_TextRead(c.cid, line, sizeof line, &n);
    const IOConsts_ReadResults res = IOChan_ReadResult(c.cid);
    if (res == IOConsts_endOfInput) return false;
    benchmark::DoNotOptimize(line[0]);
    if (res == IOConsts_endOfLine) {
      IOChan_Skip(c.cid);
      return true;
    }
  }
}

bool fgetc_line(FILE *f, char (&line)[256]) {
  size_t length = 0;
  for (;;) {
    const int ch = fgetc(f);
    if (ch == EOF) return false;
    if (ch == '\n') {
      benchmark::DoNotOptimize(line[0]);
      return true;
    }
    if (length < sizeof line) line[length++] = char(ch);
  }
}

void channel_read(benchmark::State &state) {
  Chan c = open_chan(text_path, KRT_fAccessRead, xDevData_read | xDevData_text);
  char line[256];
  size_t count = 0;
  for (auto _ : state) {
    RndFile_SetPos(c.cid, RndFile_StartPos(c.cid));
    for (count = 0; channel_line(c, line);) count++;
  }
  if (count != lines.size()) state.SkipWithError("wrong number of lines");
  close_chan(c);
}

void stdio_fgetc_read(benchmark::State &state) {
  FILE *f = fopen(text_path.c_str(), "r");
  char line[256];
  size_t count = 0;
  for (auto _ : state) {
    rewind(f);
    for (count = 0; fgetc_line(f, line);) count++;
  }
  if (count != lines.size()) state.SkipWithError("wrong number of lines");
  fclose(f);
}

void channel_write(benchmark::State &state) {
  Chan c = open_chan(out_path, KRT_fModeNew | KRT_fAccessWrite, xDevData_write | xDevData_text);
  for (auto _ : state) {
    RndFile_SetPos(c.cid, RndFile_StartPos(c.cid));
    for (const std::string &line : lines) {
      IOChan_TextWrite(c.cid, line.data(), uint32_t(line.size()));
      IOChan_WriteLn(c.cid);
    }
    IOChan_Flush(c.cid);
  }
  close_chan(c);
}

void stdio_fputs_write(benchmark::State &state) {
  std::vector<std::string> with_ends;
  for (const std::string &line : lines) with_ends.push_back(line + "\n");
  FILE *f = fopen(out_path.c_str(), "w");
  for (auto _ : state) {
    rewind(f);
    for (const std::string &line : with_ends) fputs(line.c_str(), f);
    fflush(f);
  }
  fclose(f);
}

// The first n lines read or written as the benchmarks do, once, no timer.
int count_mode(const char *function, size_t n) {
  if (n > lines.size()) return 2;
  char line[256];
  if (strcmp(function, "TextRead") == 0) {
    Chan c = open_chan(text_path, KRT_fAccessRead, xDevData_read | xDevData_text);
    for (size_t count = 0; count < n; count++)
      if (!channel_line(c, line)) return 1;
    close_chan(c);
  } else if (strcmp(function, "fgetc") == 0) {
    FILE *f = fopen(text_path.c_str(), "r");
    for (size_t count = 0; count < n; count++)
      if (!fgetc_line(f, line)) return 1;
    fclose(f);
  } else if (strcmp(function, "TextWrite") == 0) {
    Chan c = open_chan(out_path, KRT_fModeNew | KRT_fAccessWrite, xDevData_write | xDevData_text);
    for (size_t k = 0; k < n; k++) {
      IOChan_TextWrite(c.cid, lines[k].data(), uint32_t(lines[k].size()));
      IOChan_WriteLn(c.cid);
    }
    IOChan_Flush(c.cid);
    close_chan(c);
  } else if (strcmp(function, "fputs") == 0) {
    std::vector<std::string> with_ends;
    for (const std::string &l : lines) with_ends.push_back(l + "\n");
    FILE *f = fopen(out_path.c_str(), "w");
    for (size_t k = 0; k < n; k++) fputs(with_ends[k].c_str(), f);
    fflush(f);
    fclose(f);
  } else {
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  xDevData_BEGIN();
  RndFile_BEGIN();
  char dir[] = "/tmp/krt_bench_channels_XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  text_path = std::string(dir) + "/text";
  out_path = std::string(dir) + "/out";
  if (argc == 4 && strcmp(argv[1], "--count") == 0) {
    make_text(4000 * 61);  // about 4000 lines
    const int r = count_mode(argv[2], size_t(atoi(argv[3])));
    unlink(text_path.c_str());
    unlink(out_path.c_str());
    rmdir(dir);
    return r;
  }
  make_text();

  if (!bench::initialize(argc, argv)) return 1;
  benchmark::RegisterBenchmark("read/channel_TextRead", channel_read)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("read/stdio_fgetc", stdio_fgetc_read)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("write/channel_TextWrite", channel_write)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("write/stdio_fputs", stdio_fputs_write)->Unit(benchmark::kMillisecond);
  RatioReporter reporter("bench_channels");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const RatioRow read = {"read: TextRead/fgetc", "read/channel_TextRead", "read/stdio_fgetc"},
                 write = {"write: TextWrite+WriteLn/fputs", "write/channel_TextWrite", "write/stdio_fputs"};
  reporter.print_ratios("10 MB text file, line by line", "stdio", {read, write});
  reporter.record({"text-write", "TextWrite + WriteLn vs fputs (10 MB)", 1.2, false}, {write});
  reporter.record({"text-read", "TextRead vs fgetc (10 MB)", 1.0, false}, {read});
  unlink(text_path.c_str());
  unlink(out_path.c_str());
  rmdir(dir);
  benchmark::Shutdown();
  return 0;
}
