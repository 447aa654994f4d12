// Records the golden corpus again: every session of tests/golden/GoldenCorpus.cpp played by the
// bot, its replay written into the corpus's folder (or FOLDER) with the listing of final hashes;
// each file's line names the power-ups its bot took.
// Run by tools/record-golden.sh after the simulation version was raised.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "content/CatalogueTemplates.h"
#include "tests/golden/GoldenCorpus.h"

int main(int argc, char** argv) {
    namespace golden = orbit::golden;
    if (argc > 2) {
        std::cerr << "usage: orbit-rush-golden [FOLDER]\n";
        return 2;
    }
    const std::string folder = argc == 2 ? argv[1] : golden::Folder();
    std::string error;
    if (!orbit::CatalogueTemplates::Load(error)) {
        std::cerr << "orbit-rush-golden: " << error << "\n";
        return 2;
    }
    std::vector<std::pair<std::string, orbit::Replay>> recorded;
    std::map<std::string, orbit::Replay> byName;
    for (const golden::Session& session : golden::Sessions()) {
        const auto ghost = byName.find(session.ghost);
        std::vector<std::string> powerUps;
        const orbit::Replay replay =
            golden::Record(session, ghost == byName.end() ? nullptr : &ghost->second, &powerUps);
        const std::string path = (std::filesystem::path(folder) / (session.name + ".rpl")).string();
        if (!session.powerUp.empty() &&
            std::find(powerUps.begin(), powerUps.end(), session.powerUp) == powerUps.end()) {
            std::cerr << "orbit-rush-golden: " << session.name << ": the bot takes no \""
                      << session.powerUp << "\" in it any more: give it a seed where it does\n";
            return 1;
        }
        if (replay.frameCount == 0 || !orbit::SaveReplay(replay, path, error)) {
            std::cerr << "orbit-rush-golden: " << session.name << ": "
                      << (error.empty() ? "it cannot be played" : error) << "\n";
            return 1;
        }
        std::cout << path;
        for (const std::string& name : powerUps)
            std::cout << " " << name;
        std::cout << "\n";
        recorded.emplace_back(session.name, replay);
        byName[session.name] = replay;
    }
    std::ofstream(std::filesystem::path(folder) / "corpus.txt") << golden::Listing(recorded);
    return 0;
}
