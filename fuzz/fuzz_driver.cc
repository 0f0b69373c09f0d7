// A plain driver for compilers without libFuzzer: runs a target once over
// every file given, and every file of every folder given (options that
// begin with "-", meant for libFuzzer, are passed over).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void RunFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  size_t inputs = 0;
  for (int k = 1; k < argc; ++k) {
    std::string arg = argv[k];
    if (arg.rfind("-", 0) == 0) continue;
    std::set<fs::path> files;
    if (fs::is_directory(arg)) {
      for (const auto& entry : fs::directory_iterator(arg))
        if (entry.is_regular_file()) files.insert(entry.path());
    } else if (fs::is_regular_file(arg)) {
      files.insert(arg);
    } else {
      std::cerr << "no such input: " << arg << "\n";
      return 1;
    }
    for (const fs::path& file : files) {
      std::cout << "running " << file.string() << "\n" << std::flush;
      RunFile(file);
      ++inputs;
    }
  }
  std::cout << inputs << " inputs ran\n";
  return 0;
}
