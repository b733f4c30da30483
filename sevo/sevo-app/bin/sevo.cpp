// The program's entry.
#include "sevo_app/main.hpp"

int main(int argc, char** argv) {
    return sevo_app::main::run(argc, argv);
}
