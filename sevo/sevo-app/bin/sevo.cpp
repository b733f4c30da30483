// The program's entry. Until the application's start-up exists it names its
// build and exits.
#include <cstdio>

#include "core_base/build.hpp"

int main() {
    const auto& b = core_base::build::current();
    std::printf("%s %s\n", b.product.c_str(), b.describe().c_str());
    return 0;
}
