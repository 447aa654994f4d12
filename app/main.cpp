/*
 * Parses the command line and hands the options to the game, or prints the parse error and exits
 * with 2.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/App.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = orbit::ParseOptions(args, error);
    if (!options) {
        std::cerr << "orbit-rush: " << error << "\n";
        return 2;
    }
    return orbit::RunGame(*options, std::cout, std::cerr);
}
