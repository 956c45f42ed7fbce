// SPDX-License-Identifier: MIT
#include "Options.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrandsum {

namespace {

// Turns the command-line words into an Options value, or throws UsageError at the first thing it
// cannot accept. ParseOptions looks each option up in one table through FindLong or FindShort and
// hands its Id and value to Apply, which fills in Options directly except for the seeds. Those
// wait as text in Raw, because how a seed is read depends on the algorithm, which may be named
// later on the line. Once the words are used up, ApplySeeds settles the function with its seeds,
// and CheckCombination refuses options that do not go together.
enum class Id {
    Algorithm,
    Seed,
    Seeds,
    Tag,
    Zero,
    Check,
    Quiet,
    Status,
    Strict,
    Warn,
    IgnoreMissing,
    Jobs,
    Help,
    Version,
    // -b, -t: binary and text mode, one and the same here; taken for scripts
    // written for other checksum programs.
    Binary,
    Text,
};

struct OptionInfo {
    Id id;
    std::string_view long_name;
    char short_name; // 0: none
    bool takes_value;
};

// A new option needs an Id, a row here with the array size raised, and a case in Apply. The order
// of the rows does not affect lookups as long as names and letters stay unique.
constexpr std::array<OptionInfo, 16> kOptions{{
    {Id::Algorithm, "algorithm", 'a', true},
    {Id::Seed, "seed", 0, true},
    {Id::Seeds, "seeds", 0, true},
    {Id::Tag, "tag", 0, false},
    {Id::Zero, "zero", 'z', false},
    {Id::Check, "check", 'c', false},
    {Id::Quiet, "quiet", 0, false},
    {Id::Status, "status", 0, false},
    {Id::Strict, "strict", 0, false},
    {Id::Warn, "warn", 'w', false},
    {Id::IgnoreMissing, "ignore-missing", 0, false},
    {Id::Jobs, "jobs", 'j', true},
    {Id::Help, "help", 'h', false},
    {Id::Version, "version", 'V', false},
    {Id::Binary, "binary", 'b', false},
    {Id::Text, "text", 't', false},
}};

// Takes a full name or a prefix that fits one option only: "ch" finds check, "see" fits both seed
// and seeds and is refused, while "seed" is an exact name and wins although seeds starts with it
// too. The reference points into kOptions, so it stays valid.
const OptionInfo& FindLong(std::string_view name) {
    const OptionInfo* found = nullptr;
    bool ambiguous = false;
    for (const OptionInfo& option : kOptions) {
        if (option.long_name == name) {
            return option;
        }
        if (option.long_name.starts_with(name)) {
            // The second match sets this and further ones keep it set, since found is not cleared.
            // The scan goes on regardless, because an exact name may still follow.
            ambiguous = found != nullptr;
            found = &option;
        }
    }
    if (found == nullptr) {
        throw UsageError("unrecognized option '--" + std::string(name) + "'");
    }
    if (ambiguous) {
        throw UsageError("option '--" + std::string(name) + "' is ambiguous");
    }
    return *found;
}

const OptionInfo& FindShort(char name) {
    for (const OptionInfo& option : kOptions) {
        if (option.short_name == name) {
            return option;
        }
    }
    throw UsageError(std::string("invalid option -- '") + name + "'");
}

// Returns -1 for a character that is no hex digit, which ParseNumber takes as a reason to refuse
// the text.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A number of up to 128 bits: decimal, 0x-hex, or (with `bare_hex_digits`)
// exactly that many hex digits without the prefix.
std::optional<Uint128> ParseNumber(std::string_view text, int bits, std::size_t bare_hex_digits) {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (bare_hex_digits != 0 && text.size() == bare_hex_digits) {
        // The length alone decides: with bare_hex_digits at 32, a text of 32 decimal digits is
        // read as hex too, while 31 or 33 digits are read as decimal.
        base = 16;
    }
    // Catches a bare "0x" as well as an empty text; the loop below would let both through as 0.
    if (text.empty()) {
        return std::nullopt;
    }
    for (const char c : text) {
        const int digit = base == 16 ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) {
            return std::nullopt;
        }
        // {high, low} = {high, low} * base + digit, refusing a carry out of 128 bits.
        const std::uint64_t low_lo = (low & 0xffffffffu) * static_cast<std::uint64_t>(base);
        // Working on 32-bit halves keeps each product within 64 bits. With low all ones, base 16
        // and digit 15, low_lo and low_hi are 0xffffffff0, sum_lo is 0xfffffffff and carry_mid is
        // 0xf + 0xfffffff0 = 0xffffffff; new_low is then all ones again and carry is 15.
        const std::uint64_t low_hi = (low >> 32) * static_cast<std::uint64_t>(base);
        const std::uint64_t sum_lo = low_lo + static_cast<std::uint64_t>(digit);
        const std::uint64_t carry_mid = (sum_lo >> 32) + (low_hi & 0xffffffffu);
        const std::uint64_t new_low = (sum_lo & 0xffffffffu) | (carry_mid << 32);
        const std::uint64_t carry = (low_hi >> 32) + (carry_mid >> 32);
        // Tested by division before the multiplication, which would wrap silently. The largest
        // 128-bit value still passes; one more is refused at its last digit.
        if (high > (UINT64_MAX - carry) / static_cast<std::uint64_t>(base)) {
            return std::nullopt;
        }
        high = high * static_cast<std::uint64_t>(base) + carry;
        low = new_low;
    }
    // 0x10000000000000000 is refused here, not cut down to its low half, which would be 0.
    if (bits == 64 && high != 0) {
        return std::nullopt;
    }
    return Uint128{low, high};
}

// Bare hex is not accepted here: "0xff" gives 255, but "ff" is refused. The option name serves
// only the message.
std::uint64_t ParseWord(std::string_view option, std::string_view text) {
    const auto value = ParseNumber(text, 64, 0);
    if (!value) {
        throw UsageError("option " + std::string(option) + ": '" + std::string(text) +
                         "' is not a 64-bit number (decimal or 0x-hex)");
    }
    return value->low;
}

Function ParseAlgorithm(std::string_view text) {
    if (text == "32") {
        return Function::City32;
    }
    if (text == "64") {
        return Function::City64;
    }
    if (text == "128") {
        return Function::City128;
    }
    const auto function = FunctionFromName(text);
    // A function that takes a seed cannot be chosen by name; ApplySeeds switches to it when a seed
    // option is given.
    if (!function || TakesSeed(*function)) {
        throw UsageError("option --algorithm: '" + std::string(text) +
                         "' is not one of 32, 64, 128, CityHash32, CityHash64, CityHash128");
    }
    return *function;
}

unsigned ParseJobs(std::string_view text) {
    const auto value = ParseNumber(text, 64, 0);
    constexpr std::uint64_t kMostJobs = 1024;
    // The search for other characters keeps out the hex form that ParseNumber accepts: "0x10" is
    // refused although 16 is in range. Leading zeros pass, so "008" means 8.
    if (!value || text.find_first_not_of("0123456789") != std::string_view::npos ||
        value->low == 0 || value->low > kMostJobs) {
        throw UsageError("option --jobs: '" + std::string(text) + "' is not a number from 1 to " +
                         std::to_string(kMostJobs));
    }
    return static_cast<unsigned>(value->low);
}

// An unset seed differs from an empty one: "--seed=" stores an empty string, which ApplySeeds
// refuses instead of going on unseeded.
struct Raw {
    std::optional<std::string> seed;
    std::optional<std::string> seeds;
};

// A repeated option overwrites the earlier one, so the last wins. Quiet, status and warn share one
// field, so "--quiet --warn" ends as Warn. For options that take no value, the value is empty.
void Apply(Options& options, Raw& raw, Id id, const std::string& value) {
    switch (id) {
    case Id::Algorithm:
        options.selection.function = ParseAlgorithm(value);
        break;
    case Id::Seed:
        raw.seed = value;
        break;
    case Id::Seeds:
        raw.seeds = value;
        break;
    case Id::Tag:
        options.tag = true;
        break;
    case Id::Zero:
        options.zero = true;
        break;
    case Id::Check:
        options.check = true;
        break;
    case Id::Quiet:
        options.report = Report::Quiet;
        break;
    case Id::Status:
        options.report = Report::Status;
        break;
    case Id::Strict:
        options.strict = true;
        break;
    case Id::Warn:
        options.report = Report::Warn;
        break;
    case Id::IgnoreMissing:
        options.ignore_missing = true;
        break;
    case Id::Jobs:
        options.jobs = ParseJobs(value);
        break;
    case Id::Help:
        options.help = true;
        break;
    case Id::Version:
        options.version = true;
        break;
    case Id::Binary:
    case Id::Text:
        break;
    }
}

// The seeded function for the chosen width, with its seeds.
void ApplySeeds(Options& options, const Raw& raw) {
    Selection& selection = options.selection;
    if (raw.seed && raw.seeds) {
        throw UsageError("options --seed and --seeds exclude each other");
    }
    if (raw.seed) {
        if (selection.function == Function::City32) {
            throw UsageError("option --seed: CityHash32 takes no seed");
        }
        if (selection.function == Function::City64) {
            selection.function = Function::City64WithSeed;
            selection.seeds.seed0 = ParseWord("--seed", *raw.seed);
        } else {
            // Whatever is neither City32 nor City64 is treated as the 128-bit function, so a new
            // width would need a branch of its own above.
            selection.function = Function::City128WithSeed;
            const std::string& text = *raw.seed;
            const std::size_t comma = text.find(',');
            // The pair has its low half first, unlike a single number: "1,2" is low 1 and high 2,
            // the same as 0x20000000000000001. Only the first comma splits; in "1,2,3" the second
            // half is "2,3", which ParseWord refuses.
            if (comma != std::string::npos) {
                selection.seeds.seed128.low = ParseWord("--seed", text.substr(0, comma));
                selection.seeds.seed128.high = ParseWord("--seed", text.substr(comma + 1));
            } else {
                const auto value = ParseNumber(text, 128, 32);
                if (!value) {
                    throw UsageError("option --seed: '" + text +
                                     "' is not a 128-bit number (decimal, 0x-hex, exactly 32 "
                                     "hex digits high half first, or LOW,HIGH with each half "
                                     "decimal or 0x-hex)");
                }
                selection.seeds.seed128 = *value;
            }
        }
    }
    if (raw.seeds) {
        // The function is still the one chosen by algorithm, since --seed, which would have
        // changed it, cannot be present here.
        if (selection.function != Function::City64) {
            throw UsageError("option --seeds: only CityHash64 takes two seeds");
        }
        const std::string& text = *raw.seeds;
        const std::size_t comma = text.find(',');
        if (comma == std::string::npos) {
            throw UsageError("option --seeds: '" + text + "' is not two numbers A,B");
        }
        selection.function = Function::City64WithSeeds;
        selection.seeds.seed0 = ParseWord("--seeds", text.substr(0, comma));
        selection.seeds.seed1 = ParseWord("--seeds", text.substr(comma + 1));
    }
}

// Refuses output options while verifying, and verifying options otherwise. The algorithm, the
// seeds and the jobs are not looked at and pass in both modes.
void CheckCombination(const Options& options) {
    if (options.check) {
        if (options.tag) {
            throw UsageError("option --tag is meaningless when verifying checksums");
        }
        if (options.zero) {
            throw UsageError("option --zero is not supported when verifying checksums");
        }
        return;
    }
    const auto only_checking = [](const char* name) {
        return UsageError(std::string("option ") + name +
                          " is meaningful only when verifying checksums");
    };
    // The field keeps only the last of the three report options, so that is the one the message
    // names.
    if (options.report != Report::Normal) {
        throw only_checking(options.report == Report::Quiet    ? "--quiet"
                            : options.report == Report::Status ? "--status"
                                                               : "--warn");
    }
    if (options.strict) {
        throw only_checking("--strict");
    }
    if (options.ignore_missing) {
        throw only_checking("--ignore-missing");
    }
}

} // namespace

// The scan starts at index 0, so args must not contain the program name. Help and version are only
// recorded: a bad option or combination still throws when they are given.
Options ParseOptions(const std::vector<std::string>& args, unsigned default_jobs) {
    Options options;
    options.jobs = default_jobs;
    Raw raw;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A lone "-" is too short to be an option and is kept as a file name, as is any word after
        // "--".
        if (options_ended || word.size() < 2 || word[0] != '-') {
            options.files.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        if (word.starts_with("--")) {
            const std::size_t equals = word.find('=');
            // In "--seed=5" the sign is at position 6, so 4 characters from position 2 give
            // "seed".
            const std::string name =
                word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const OptionInfo& option = FindLong(name);
            std::string value;
            if (!option.takes_value) {
                if (equals != std::string::npos) {
                    throw UsageError("option '--" + std::string(option.long_name) +
                                     "' doesn't allow an argument");
                }
            } else if (equals != std::string::npos) {
                value = word.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next word is taken whatever it looks like, even with a leading dash, and the
                // increment keeps the loop from reading it again as an option or file.
                value = args[++i];
            } else {
                throw UsageError("option '--" + std::string(option.long_name) +
                                 "' requires an argument");
            }
            Apply(options, raw, option.id, value);
            continue;
        }
        // Letters can share a word until one takes a value, which is then the rest of it: "-cwj4"
        // is -c, -w and -j with "4". An equals sign is not skipped, so "-j=4" passes "=4" on and
        // is refused.
        for (std::size_t k = 1; k < word.size(); ++k) {
            const OptionInfo& option = FindShort(word[k]);
            if (!option.takes_value) {
                Apply(options, raw, option.id, {});
                continue;
            }
            std::string value;
            if (k + 1 < word.size()) {
                value = word.substr(k + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                throw UsageError(std::string("option requires an argument -- '") + word[k] + "'");
            }
            Apply(options, raw, option.id, value);
            // The value has used up the rest of this word, so none of it may be read as further
            // letters.
            break;
        }
    }
    ApplySeeds(options, raw);
    CheckCombination(options);
    // Without names the only input is "-", which ReadWholeInput takes as standard input.
    if (options.files.empty()) {
        options.files.emplace_back("-");
    }
    return options;
}

} // namespace ostrandsum
