// The replay program of a fuzz target: feeds every file of the given files and folders
// (folders walked in name order) through the target's entry point, so that an input that
// once crashed it keeps being tried in every build. With --write-seeds DIR it writes the
// target's seeds there instead.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace fs = std::filesystem;

namespace {

int writeSeeds(const fs::path& folder) {
    fs::create_directories(folder);
    for (const FuzzSeed& seed : fuzzSeeds()) {
        std::ofstream out(folder / seed.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()),
                  static_cast<std::streamsize>(seed.bytes.size()));
        if (!out) {
            std::cerr << "cannot write " << (folder / seed.name) << "\n";
            return 1;
        }
    }
    return 0;
}

std::vector<fs::path> inputsOf(const fs::path& path) {
    std::vector<fs::path> files;
    if (fs::is_directory(path)) {
        for (const auto& entry : fs::recursive_directory_iterator(path))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    } else if (fs::is_regular_file(path)) {
        files.push_back(path);
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--write-seeds") return writeSeeds(args[1]);
    if (args.empty()) {
        std::cerr << "usage: " << argv[0] << " FILE|FOLDER... | --write-seeds FOLDER\n";
        return 2;
    }
    size_t replayed = 0;
    for (const std::string& arg : args) {
        const std::vector<fs::path> files = inputsOf(arg);
        // A corpus that went missing must not pass as one that replays cleanly.
        if (files.empty()) {
            std::cerr << "no inputs in " << arg << "\n";
            return 1;
        }
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            const Data bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            std::cerr << "replay " << file.string() << " (" << bytes.size() << " bytes)\n";
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::cout << "replayed " << replayed << " inputs\n";
    return 0;
}
