// SPDX-License-Identifier: MIT
#include "Program.hpp"

#include "CheckLine.hpp"
#include "Escaping.hpp"
#include "Functions.hpp"
#include "Input.hpp"
#include "Options.hpp"
#include "OrderedJobs.hpp"
#include "OstrandVersion.h"
#include "Output.hpp"

#include <cstring>
#include <string_view>
#include <thread>

namespace ostrandsum {

namespace {

// Takes one command line from parsing to exit code. RunProgram parses the words, then calls
// HashFiles to print results or CheckLists to compare files with lists. Both modes hand their
// inputs to RunInOrder: the first lambda hashes through HashInput, possibly on several threads at
// once, and the second prints each outcome in input order on the calling thread, so the tallies it
// updates need no lock. Write failures are remembered by the output functions, which is why
// FinishOutput runs last and can turn a success into exit code 1.
constexpr std::string_view kHelp =
    R"(Usage: ostrandsum [OPTION]... [FILE]...
Print or check CityHash results (32, 64 or 128 bits) of files.

With no FILE, or when FILE is -, read standard input.

  -a, --algorithm=ALG   32, 64 (the default) or 128; CityHash32, CityHash64
                          and CityHash128 are names for the same
      --seed=N          with 64 bits: CityHash64WithSeed, N a 64-bit number
                          (decimal or 0x-hex); with 128 bits:
                          CityHash128WithSeed, N a 128-bit number (32 hex
                          digits, high half first, or 0x-hex, or decimal)
                          or LOW,HIGH, its two 64-bit halves
      --seeds=A,B       with 64 bits: CityHash64WithSeeds with seeds A and B
      --tag             create a BSD-style checksum list
  -z, --zero            end each output line with NUL, not newline, and do
                          not escape file names
  -c, --check           read checksum lists from the FILEs and check them
  -j, --jobs=N          hash N files at a time (default: the number of
                          processors); the output keeps the order of the
                          arguments
  -h, --help            display this help and exit
  -V, --version         output version information and exit

The following five options are useful only when verifying checksums:
      --ignore-missing  don't fail or report status for missing files
      --quiet           don't print OK for each successfully verified file
      --status          don't output anything, status code shows success
      --strict          exit non-zero for improperly formatted checksum lines
  -w, --warn            warn about improperly formatted checksum lines

Results are printed as fixed-width lower-case hexadecimal numbers: 8 digits
for 32 bits, 16 for 64, 32 for 128.  A 128-bit result is printed as one
128-bit number, its high 64-bit half first.  Each line is "HASH  NAME", or
with --tag "FUNCTION (NAME) = HASH".  A name holding a backslash, a newline
or a carriage return is written with those escaped (\\, \n, \r) and the line
starts with a backslash.

When checking, each line of a list may be in either form: the function is
read from the tag, or from the number of hex digits; --seed and --seeds apply
to lines of the width chosen with --algorithm.  Lines may end in CR LF.

Files are mapped into memory, or read whole when they cannot be mapped
(pipes, terminals, devices); an input larger than the address space is
refused.

Exit status: 0 when every file was read (and, when checking, matched), 1
otherwise, 2 for an invalid command line.
)";

unsigned DefaultJobs() {
    const unsigned processors = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the number cannot be told; one job is the least that
    // makes sense.
    return processors == 0 ? 1 : processors;
}

// The jobs left over when there are fewer inputs than jobs, for reading
// large inputs faster.
unsigned SpareThreads(unsigned jobs, std::size_t inputs) {
    // With 8 jobs and 3 inputs, 5 threads are spare; with 8 or more inputs, none. The comparison
    // guards the unsigned subtraction against wrapping and ensures that the cast loses nothing.
    return inputs < jobs ? jobs - static_cast<unsigned>(inputs) : 0;
}

// For messages about a list as a whole or one of its lines, where a bare "-" would tell the reader
// little.
std::string DisplayName(const std::string& list) {
    return list == "-" ? "standard input" : list;
}

// The hash of one input, or why it could not be read.
struct HashOutcome {
    InputResult input;
    // Filled only when input.status is Read; otherwise it keeps its default value, so test the
    // status first.
    HexDigest digest;
};

// Hashes the contents inside the callback, so they need not outlive the read. Several calls may
// run at once: each needs a buffer of its own, and the selection is only read.
HashOutcome HashInput(const std::string& name, const Selection& selection, InputBuffer& buffer,
                      unsigned spare_threads) {
    RawResult raw;
    auto consume = [&](const char* data, std::size_t size) {
        raw = Compute(selection, data, size);
    };
    HashOutcome outcome;
    outcome.input = ReadWholeInput(name, buffer, spare_threads, consume);
    if (outcome.input.status == InputStatus::Read) {
        // The raw result counts only once the whole read is known to have succeeded, so formatting
        // waits for the status.
        outcome.digest = Format(selection.function, raw);
    }
    return outcome;
}

// Builds the whole line, end included, for a single WriteOut. The leading backslash tells a reader
// of the list that the name is escaped: a file named a\b gives a line that starts with a
// backslash, then the digest, two spaces and a\\b. With --zero the NUL already marks the end of a
// name, so nothing is escaped.
std::string ResultLine(const Options& options, const std::string& name, const HexDigest& digest) {
    std::string line;
    const bool escaped = !options.zero && NeedsEscaping(name);
    const std::string shown = escaped ? Escape(name) : name;
    if (escaped) {
        line.push_back('\\');
    }
    if (options.tag) {
        line.append(FunctionName(options.selection.function));
        line.append(" (").append(shown).append(") = ").append(digest);
    } else {
        line.append(digest).append("  ").append(shown);
    }
    line.push_back(options.zero ? '\0' : '\n');
    return line;
}

// An input that cannot be read is reported and the rest are still hashed; it only turns the exit
// code to 1.
int HashFiles(const Options& options) {
    const std::vector<std::string>& files = options.files;
    const unsigned spare = SpareThreads(options.jobs, files.size());
    bool all_read = true;
    RunInOrder<HashOutcome>(
        files.size(), options.jobs,
        [&](std::size_t i, InputBuffer& buffer) {
            return HashInput(files[i], options.selection, buffer, spare);
        },
        [&](std::size_t i, const HashOutcome& outcome) {
            if (outcome.input.status != InputStatus::Read) {
                all_read = false;
                ReportError(files[i] + ": " + outcome.input.message);
                return true;
            }
            // False from WriteOut ends the run, since later results could not be printed either.
            // all_read may still be true then; FinishOutput supplies the failing exit code.
            return WriteOut(ResultLine(options, files[i], outcome.digest));
        });
    return all_read ? 0 : 1;
}

// One line of a list, ready to be checked.
struct CheckItem {
    // Never Blank in an item stored by ParseList; CheckList counts anything but Entry as
    // malformed.
    LineKind kind = LineKind::Blank;
    // Counts from 1 and includes blank lines, so it matches the line numbers an editor shows.
    std::size_t line_number = 0;
    Selection selection;
    CheckEntry entry;
};

// The function a line asks for: a tag names it, but a seeded one needs its
// seed from the command line; an untagged line takes the chosen function if
// its width is the chosen width, else the unseeded function of its width.
std::optional<Selection> SelectionFor(const CheckEntry& entry, const Selection& chosen) {
    const bool chosen_width = ResultBits(chosen.function) == entry.bits;
    if (entry.tagged) {
        // An unseeded tag wins over the command line: a line tagged as plain 64-bit is checked
        // unseeded even if a seeded 64-bit function was chosen.
        if (!TakesSeed(*entry.tagged)) {
            return Selection{*entry.tagged, {}};
        }
        if (chosen.function == *entry.tagged) {
            return chosen;
        }
        // The line's seed is unknown, so no hash can be computed for it; ParseList turns this into
        // a malformed line.
        return std::nullopt;
    }
    if (chosen_width) {
        return chosen;
    }
    // With a 64-bit function chosen, an untagged line of 8 digits (32 bits) gets City32 with no
    // seed. Any width other than 32 or 64 is taken as 128, so the line parser must let no other
    // width through.
    return Selection{entry.bits == 32   ? Function::City32
                     : entry.bits == 64 ? Function::City64
                                        : Function::City128,
                     {}};
}

// Malformed lines stay in the result, in their place, so that warnings come out in list order
// between the results of the files around them.
std::vector<CheckItem> ParseList(std::string_view text, const Selection& chosen) {
    std::vector<CheckItem> items;
    std::size_t line_number = 0;
    ListState state;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline gives npos: substr has then taken the rest, and all of the
        // text is removed. Adding 1 to npos would wrap to 0, and the loop would never end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++line_number;
        ParsedLine parsed = ParseCheckLine(line, state);
        if (parsed.kind == LineKind::Blank) {
            continue;
        }
        CheckItem item{parsed.kind, line_number, chosen, std::move(parsed.entry)};
        if (item.kind == LineKind::Entry) {
            const auto selection = SelectionFor(item.entry, chosen);
            if (selection) {
                item.selection = *selection;
            } else {
                // From here on the line counts as malformed, for --warn and --strict too, although
                // its syntax was accepted.
                item.kind = LineKind::Malformed;
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Only a newline triggers escaping here, as it would break the result line in two; a name with
// just a backslash is shown unchanged, unlike in ResultLine.
std::string CheckedName(const std::string& name) {
    if (name.find('\n') == std::string::npos) {
        return name;
    }
    std::string shown = "\\";
    shown.append(Escape(name));
    return shown;
}

// Counted(1, ...) picks the singular wording and any other count the plural; callers skip the
// message when the count is 0.
std::string Counted(std::size_t count, const char* one, const char* many) {
    return "WARNING: " + std::to_string(count) + " " + (count == 1 ? one : many);
}

// Checks one list; true when every listed file was read and matched.
bool CheckList(const Options& options, const std::string& list, InputBuffer& buffer) {
    std::string text;
    // Parsing starts after the read has returned, so the list is copied out of the memory lent to
    // the callback.
    auto copy = [&](const char* data, std::size_t size) {
        text.resize(size);
        std::memcpy(text.data(), data, size);
    };
    const InputResult read = ReadWholeInput(list, buffer, 0, copy);
    if (read.status != InputStatus::Read) {
        ReportError(list + ": " + read.message);
        return false;
    }
    const std::vector<CheckItem> items = ParseList(text, options.selection);
    const bool status_only = options.report == Report::Status;
    // Malformed lines count as inputs here, so they lower the number of spare threads a little.
    const unsigned spare = SpareThreads(options.jobs, items.size());
    std::size_t malformed = 0;
    std::size_t unreadable = 0;
    std::size_t mismatched = 0;
    std::size_t matched = 0;
    RunInOrder<HashOutcome>(
        items.size(), options.jobs,
        [&](std::size_t i, InputBuffer& job_buffer) {
            const CheckItem& item = items[i];
            // A malformed line has no file to open; its empty outcome is never looked at, because
            // the second lambda tests the kind first.
            return item.kind == LineKind::Entry
                       ? HashInput(item.entry.name, item.selection, job_buffer, spare)
                       : HashOutcome{};
        },
        [&](std::size_t i, const HashOutcome& outcome) {
            const CheckItem& item = items[i];
            if (item.kind != LineKind::Entry) {
                ++malformed;
                if (options.report == Report::Warn) {
                    ReportError(DisplayName(list) + ": " + std::to_string(item.line_number) +
                                ": improperly formatted CityHash checksum line");
                }
                return true;
            }
            const std::string& name = item.entry.name;
            // A missing file skipped here enters no tally, so a list of nothing but missing files
            // ends with matched at 0.
            if (outcome.input.status == InputStatus::Missing && options.ignore_missing) {
                return true;
            }
            if (outcome.input.status != InputStatus::Read) {
                ++unreadable;
                // The reason goes to standard error even with --status, which silences only the
                // FAILED line on standard output.
                ReportError(name + ": " + outcome.input.message);
                return status_only || WriteOut(CheckedName(name) + ": FAILED open or read\n");
            }
            if (outcome.digest != item.entry.expected) {
                ++mismatched;
                return status_only || WriteOut(CheckedName(name) + ": FAILED\n");
            }
            ++matched;
            // True means go on, so the modes that print no OK line must yield true without calling
            // WriteOut.
            return status_only || options.report == Report::Quiet ||
                   WriteOut(CheckedName(name) + ": OK\n");
        });
    const std::size_t properly_formatted = items.size() - malformed;
    // Ignored missing files still count as properly formatted: this catches a list with no usable
    // line, such as an empty one, where items.size() and malformed are both 0.
    if (properly_formatted == 0) {
        ReportError(DisplayName(list) + ": no properly formatted checksum lines found");
        return false;
    }
    if (!status_only) {
        if (malformed != 0) {
            ReportError(Counted(malformed, "line is improperly formatted",
                                "lines are improperly formatted"));
        }
        if (unreadable != 0) {
            ReportError(Counted(unreadable, "listed file could not be read",
                                "listed files could not be read"));
        }
        if (mismatched != 0) {
            ReportError(Counted(mismatched, "computed checksum did NOT match",
                                "computed checksums did NOT match"));
        }
        if (options.ignore_missing && matched == 0) {
            ReportError(DisplayName(list) + ": no file was verified");
        }
    }
    // The test on matched matters with --ignore-missing: three listed files, all missing, leave
    // mismatched and unreadable at 0, yet nothing was verified and the list must fail.
    return matched != 0 && mismatched == 0 && unreadable == 0 &&
           !(options.strict && malformed != 0);
}

int CheckLists(const Options& options) {
    InputBuffer buffer;
    bool all_good = true;
    for (const std::string& list : options.files) {
        // CheckList stands first so that it runs for every list; with all_good first, one bad list
        // would keep the later ones from being checked.
        all_good = CheckList(options, list, buffer) && all_good;
    }
    return all_good ? 0 : 1;
}

} // namespace

int RunProgram(const std::vector<std::string>& args) {
    Options options;
    try {
        // Bad usage leaves as an exception before anything is written to standard output, so
        // returning 2 without FinishOutput loses no results.
        options = ParseOptions(args, DefaultJobs());
    } catch (const UsageError& error) {
        ReportError(error.what());
        return 2;
    }
    int status = 0;
    if (options.help) {
        // The result can be ignored, as a failed write is remembered and FinishOutput reports it
        // below.
        WriteOut(kHelp);
    } else if (options.version) {
        WriteOut("ostrandsum (Ostrand) " OSTRAND_VERSION_STRING "\n");
    } else {
        status = options.check ? CheckLists(options) : HashFiles(options);
    }
    // Buffered output may fail only at this flush, so results that all matched can still end in
    // exit code 1.
    if (!FinishOutput()) {
        return 1;
    }
    return status;
}

} // namespace ostrandsum
