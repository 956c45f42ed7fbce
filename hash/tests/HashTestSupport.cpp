#include "HashTestSupport.hpp"

#include "ReferenceInputs.hpp"

#include <stdexcept>

namespace city::test {

const std::vector<char>& ReferenceBuffer() {
    static const std::vector<char> buffer = [] {
        std::vector<char> bytes(harness::TestBufferSize);
        harness::FillTestSequence(bytes);
        return bytes;
    }();
    return buffer;
}

const char* FnName(Fn fn) {
    switch (fn) {
    case Fn::Hash32:
        return "CityHash32";
    case Fn::Hash64:
        return "CityHash64";
    case Fn::Hash64WithSeed:
        return "CityHash64WithSeed";
    case Fn::Hash64WithSeeds:
        return "CityHash64WithSeeds";
    case Fn::Hash128Low:
        return "CityHash128.low";
    case Fn::Hash128High:
        return "CityHash128.high";
    case Fn::Hash128SeedLow:
        return "CityHash128WithSeed.low";
    case Fn::Hash128SeedHigh:
        return "CityHash128WithSeed.high";
    }
    return "?";
}

std::uint64_t Evaluate(const Backend& backend, Fn fn, const char* s, std::size_t len) {
    const Uint128 seed128{kSeed, kSeedHigh};
    switch (fn) {
    case Fn::Hash32:
        return backend.hash32(s, len);
    case Fn::Hash64:
        return backend.hash64(s, len);
    case Fn::Hash64WithSeed:
        return backend.hash64WithSeed(s, len, kSeed);
    case Fn::Hash64WithSeeds:
        return backend.hash64WithSeeds(s, len, kSeed, kSeedHigh);
    case Fn::Hash128Low:
        return backend.hash128(s, len).low;
    case Fn::Hash128High:
        return backend.hash128(s, len).high;
    case Fn::Hash128SeedLow:
        return backend.hash128WithSeed(s, len, seed128).low;
    case Fn::Hash128SeedHigh:
        return backend.hash128WithSeed(s, len, seed128).high;
    }
    return 0;
}

std::vector<char> ResolveInput(const std::string& input) {
    if (input.rfind("hex:", 0) == 0) {
        std::vector<char> bytes;
        for (std::size_t i = 4; i + 1 < input.size(); i += 2) {
            bytes.push_back(static_cast<char>(std::stoi(input.substr(i, 2), nullptr, 16)));
        }
        return bytes;
    }
    if (input.rfind("row:", 0) == 0) {
        const harness::TReferenceSlice slice =
            harness::ReferenceSliceOf(std::stoi(input.substr(4)));
        const auto first = ReferenceBuffer().begin() + slice.Offset;
        return std::vector<char>(first, first + slice.Length);
    }
    throw std::invalid_argument("unknown input form: " + input);
}

} // namespace city::test
