// zarn3d: entry point; chooses the host and runs the program.
#include "app/flow.hpp"
#include "app/game.hpp"

#include <memory>

int main() {
    auto game = std::make_unique<app::Game>();
    app::runProgram(*game);
    return 0;
}
