#include "RegisterSubjects.hpp"

#include "Backends.hpp"
#include "HashSubjects.hpp"
#include "InputLengths.hpp"
#include "MeasureLoops.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace bench {

namespace {

template <HashFn Hash>
void RegisterSubject(const char* function, const char* implementation) {
    for (const std::size_t len : kInputLengths) {
        const std::string suffix =
            std::string("/") + function + "/" + implementation + "/" + std::to_string(len);
        benchmark::RegisterBenchmark(("throughput" + suffix).c_str(), Throughput<Hash>, len);
        benchmark::RegisterBenchmark(("latency" + suffix).c_str(), Latency<Hash>, len);
    }
}

} // namespace

// The six functions of one back-end, called by their (possibly prefixed) names.
#define BENCH_REGISTER_BACKEND(prefix, implementation)                                             \
    RegisterSubject<Hash32<prefix##CityHash32>>("CityHash32", implementation);                     \
    RegisterSubject<Hash64<prefix##CityHash64>>("CityHash64", implementation);                     \
    RegisterSubject<Hash64WithSeed<prefix##CityHash64WithSeed>>("CityHash64WithSeed",              \
                                                                implementation);                   \
    RegisterSubject<Hash64WithSeeds<prefix##CityHash64WithSeeds>>("CityHash64WithSeeds",           \
                                                                  implementation);                 \
    RegisterSubject<Hash128<prefix##CityHash128>>("CityHash128", implementation);                  \
    RegisterSubject<Hash128WithSeed<prefix##CityHash128WithSeed>>("CityHash128WithSeed",           \
                                                                  implementation)

void RegisterSubjects() {
    BENCH_REGISTER_BACKEND(Inline_, "inline");
    BENCH_REGISTER_BACKEND(Modular_, "modular");
    BENCH_REGISTER_BACKEND(, "library");
    RegisterSubject<PeerXxh32>("XXH32", "xxhash");
    RegisterSubject<PeerXxh64>("XXH64", "xxhash");
    RegisterSubject<PeerXxh3_64>("XXH3_64bits", "xxhash");
    RegisterSubject<PeerXxh3_128>("XXH3_128bits", "xxhash");
    if (kHaveTsc) {
        benchmark::RegisterBenchmark("clock/add_chain/core/0", CoreClock);
    }
}

#undef BENCH_REGISTER_BACKEND

} // namespace bench
