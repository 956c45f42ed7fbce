// SPDX-License-Identifier: MIT
#include "Program.hpp"

#include "CheckLine.hpp"
#include "Escaping.hpp"
#include "Functions.hpp"
#include "Input.hpp"
#include "InputFile.hpp"
#include "ListReader.hpp"
#include "Options.hpp"
#include "OrderedJobs.hpp"
#include "OstrandVersion.h"
#include "Output.hpp"
#include "Quoting.hpp"

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <string_view>
#include <thread>

namespace ostrandsum {

namespace {

// Takes one command line from parsing to exit code. Hashing and checking both go through
// RunInOrder: a source hands out items, HashOne hashes an input on a worker thread or, with one
// job, on the calling one, and an emit function prints on the calling thread in item order. So
// what emit counts needs no lock, while the InputShares object of a run is used by several
// threads. An input that fails becomes a message and exit code 1; a WriteOut that fails makes emit
// return false, which ends the run early.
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
                          not escape file names (not with --check)
  -b, --binary, -t, --text
                        accepted and ignored: binary and text are the same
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

Files are read in pieces, a large one with helper threads reading ahead; a
device that has a size (a disk or its image) is read in place like a file.
A pipe, terminal or device of no size is held in memory up to 16 MiB (less
while other inputs hold the memory shared by all); a longer one goes on into
a deleted temporary file in TMPDIR (or /tmp), which is then read as a file.
A file that changes while it is read is reported.

Exit status: 0 when every file was read (and, when checking, matched), 1
otherwise, 2 for an invalid command line.
)";

unsigned DefaultJobs() {
    // hardware_concurrency returns 0 when it cannot tell, and a job count of 0 would make
    // `options.jobs - 1` in CheckList wrap round.
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 1 : processors;
}

// The threads that may read ahead in one large file: the jobs left over
// when there are fewer inputs than jobs.
unsigned SpareThreads(unsigned jobs, std::size_t inputs) {
    // With 8 jobs, 3 inputs leave 5 threads over and 8 or more leave none. The cast loses nothing,
    // since `inputs` is below an unsigned value here.
    return inputs < jobs ? jobs - static_cast<unsigned>(inputs) : 0;
}

// The workers for `jobs`: their own blocks stay bounded whatever -j says.
unsigned Workers(unsigned jobs) {
    return std::min(jobs, kMostWorkers);
}

std::string DisplayName(const std::string& list) {
    return QuotedName(list == "-" ? "standard input" : list);
}

void ReportInputError(const std::string& name, const std::string& message) {
    ReportError(QuotedName(name) + ": " + message);
}

// The hash of one input, or why it could not be read.
struct HashOutcome {
    InputResult input;
    // Filled in only when the status of `input` is Read, so look at that first.
    HexDigest digest;
};

// Memory running out is turned into a failed outcome here, because an exception that left a worker
// thread would end the whole program through std::terminate. This way it costs one input and the
// others go on.
HashOutcome HashOne(const std::string& name, const Selection& selection, Workspace& workspace,
                    InputShares& shares, StreamTurn& turn) {
    HashOutcome outcome;
    try {
        RawResult raw;
        outcome.input = HashInput(name, selection, workspace, shares, turn, raw);
        if (outcome.input.status == InputStatus::Read) {
            outcome.digest = Format(selection.function, raw);
        }
    } catch (const std::bad_alloc&) {
        outcome.input = {InputStatus::Failed, kNoMemory};
    }
    return outcome;
}

// A name made of a, a newline and b is shown as a\nb, with a backslash and an n; the backslash at
// the start of the line tells a reader to undo the escapes.
std::string ResultLine(const Options& options, const std::string& name, const HexDigest& digest) {
    std::string line;
    // With --zero a NUL ends the line, so a newline in a name cannot be taken for the end and the
    // name goes out as it is.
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

// An input that cannot be read sets the exit code to 1, but emit returns true and the rest are
// still hashed. A failed write stops the run without changing the code here: RunProgram learns of
// it through FinishOutput.
int HashFiles(const Options& options) {
    const std::vector<std::string>& files = options.files;
    InputShares shares(SpareThreads(options.jobs, files.size()));
    bool all_read = true;
    std::size_t next = 0;
    // The names are held already: every one may be in flight.
    RunInOrder<std::size_t, HashOutcome>(
        static_cast<unsigned>(std::min<std::size_t>(Workers(options.jobs), files.size())),
        std::max<std::size_t>(files.size(), 1),
        [&](std::size_t& i) {
            if (next == files.size()) {
                return false;
            }
            i = next++;
            return true;
        },
        [&](std::size_t i, Workspace& workspace, StreamTurn& turn) {
            return HashOne(files[i], options.selection, workspace, shares, turn);
        },
        [&](std::size_t i, HashOutcome&& outcome) {
            if (outcome.input.status != InputStatus::Read) {
                all_read = false;
                ReportInputError(files[i], outcome.input.message);
                return true;
            }
            return WriteOut(ResultLine(options, files[i], outcome.digest));
        },
        // Each line shows as soon as it is known, into a pipe too.
        FlushOutput);
    return all_read ? 0 : 1;
}

// One line of a list, ready to be checked.
struct CheckItem {
    LineKind kind = LineKind::Blank;
    std::size_t line_number = 0;
    Selection selection;
    // Kept even when the line turns out to lack its seed: the message then takes the function's
    // name from `entry.tagged`.
    CheckEntry entry;
    // For a line whose function takes a seed that the command line lacks.
    bool needs_seed = false;
};

// The function a line asks for: a tag names it, but a seeded one needs its
// seed from the command line; an untagged line takes the chosen function if
// its width is the chosen width, else the unseeded function of its width.
std::optional<Selection> SelectionFor(const CheckEntry& entry, const Selection& chosen) {
    // With City128WithSeed chosen, an untagged 128-bit line takes the seed too, while an untagged
    // 32-bit line is checked as plain City32.
    const bool chosen_width = ResultBits(chosen.function) == entry.bits;
    if (entry.tagged) {
        // A tag without a seed is followed as it stands, even when the command line chose a seeded
        // function of the same width.
        if (!TakesSeed(*entry.tagged)) {
            return Selection{*entry.tagged, {}};
        }
        if (chosen.function == *entry.tagged) {
            return chosen;
        }
        return std::nullopt;
    }
    if (chosen_width) {
        return chosen;
    }
    return Selection{entry.bits == 32   ? Function::City32
                     : entry.bits == 64 ? Function::City64
                                        : Function::City128,
                     {}};
}

// The options that give a seeded function its seed.
std::string_view SeedOptions(Function function) {
    switch (function) {
    case Function::City64WithSeeds:
        return "--seeds";
    case Function::City128WithSeed:
        return "-a 128 --seed";
    default:
        return "--seed";
    }
}

// Here a newline alone brings on escaping, unlike in ResultLine, which asks NeedsEscaping. Once
// there is one, the whole name goes through Escape and a leading backslash marks it.
std::string CheckedName(const std::string& name) {
    if (name.find('\n') == std::string::npos) {
        return name;
    }
    std::string shown = "\\";
    shown.append(Escape(name));
    return shown;
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    return "WARNING: " + std::to_string(count) + " " + (count == 1 ? one : many);
}

// The lines of one list as checks, read as they are needed.
class ListSource {
public:
    ListSource(InputFile& file, const std::string& list, const Selection& chosen)
        : reader_(file), from_standard_input_(list == "-"), chosen_(chosen) {}

    // RunInOrder may call this on a thread of its own, which an exception must not leave. Running
    // out of memory thus ends the list as its last line would, with failure_ set so that CheckList
    // can tell the two apart.
    bool operator()(CheckItem& item) {
        try {
            return Next(item);
        } catch (const std::bad_alloc&) {
            failure_ = kNoMemory;
            return false;
        }
    }
    // Why the list could not be read to its end, or empty.
    const std::string& failure() const { return failure_; }

private:
    bool Next(CheckItem& item) {
        std::string line;
        for (;;) {
            const ListReader::Next next = reader_.Read(line);
            if (next == ListReader::Next::End) {
                return false;
            }
            if (next == ListReader::Next::Failed) {
                failure_ = ErrorMessage(reader_.error());
                return false;
            }
            // Blank lines count as well, though they yield no item, so a number in a message is
            // the line's place in the list.
            ++line_number_;
            // Malformed is the starting point: a line that is too long is returned with it
            // unparsed, yet carries its number and is counted by emit.
            item = CheckItem{LineKind::Malformed, line_number_, chosen_, {}};
            if (next == ListReader::Next::TooLong) {
                return true;
            }
            ParsedLine parsed = ParseCheckLine(line, state_);
            if (parsed.kind == LineKind::Blank) {
                continue;
            }
            item.kind = parsed.kind;
            item.entry = std::move(parsed.entry);
            if (item.kind == LineKind::Entry) {
                Resolve(item);
            }
            return true;
        }
    }

    // The function and name a parsed entry stands for.
    void Resolve(CheckItem& item) const {
        std::string& name = item.entry.name;
        // A name is a C string to the system: it ends at a NUL.
        name.resize(std::min(name.size(), name.find('\0')));
        // Standard input holds the list itself.
        if (name.empty() || (from_standard_input_ && name == "-")) {
            item.kind = LineKind::Malformed;
            return;
        }
        const auto selection = SelectionFor(item.entry, chosen_);
        if (selection) {
            item.selection = *selection;
        } else {
            // Malformed keeps the work step from hashing with a wrong seed, and needs_seed lets
            // emit say what is lacking.
            item.kind = LineKind::Malformed;
            item.needs_seed = true;
        }
    }

    ListReader reader_;
    bool from_standard_input_;
    Selection chosen_;
    ListState state_;
    std::size_t line_number_ = 0;
    std::string failure_;
};

// Checks one list; true when every listed file was read and matched.
bool CheckList(const Options& options, const std::string& list) {
    InputFile file;
    const InputResult opened = file.Open(list);
    if (opened.status != InputStatus::Read) {
        ReportInputError(list, opened.message);
        return false;
    }
    // RunInOrder takes its source by value, so it gets this one through std::ref; a copy would
    // keep its failure to itself, and the check after the run would find none.
    ListSource source(file, list, options.selection);
    const bool status_only = options.report == Report::Status;
    // How many entries follow is not known yet, so SpareThreads cannot work out the read-ahead
    // threads; one job is set aside and the rest may help.
    InputShares shares(options.jobs - 1);
    std::size_t malformed = 0;
    std::size_t unreadable = 0;
    std::size_t mismatched = 0;
    std::size_t matched = 0;
    // Counts each well-formed line, also a missing file passed over by --ignore-missing, which
    // raises no other counter.
    std::size_t entries = 0;
    RunInOrder<CheckItem, HashOutcome>(
        Workers(options.jobs), std::size_t{options.jobs} * 64, std::ref(source),
        [&](const CheckItem& item, Workspace& workspace, StreamTurn& turn) {
            if (item.kind != LineKind::Entry) {
                // Nothing is read for this line, so streams after it need not wait.
                turn.Settle();
                return HashOutcome{};
            }
            return HashOne(item.entry.name, item.selection, workspace, shares, turn);
        },
        [&](const CheckItem& item, HashOutcome&& outcome) {
            if (item.kind != LineKind::Entry) {
                ++malformed;
                if (item.needs_seed && !status_only) {
                    ReportError(DisplayName(list) + ": " + std::to_string(item.line_number) + ": " +
                                std::string(FunctionName(*item.entry.tagged)) +
                                " line needs the seed it was made with (" +
                                std::string(SeedOptions(*item.entry.tagged)) + ")");
                } else if (options.report == Report::Warn) {
                    ReportError(DisplayName(list) + ": " + std::to_string(item.line_number) +
                                ": improperly formatted CityHash checksum line");
                }
                return true;
            }
            ++entries;
            const std::string& name = item.entry.name;
            if (outcome.input.status == InputStatus::Missing && options.ignore_missing) {
                return true;
            }
            if (outcome.input.status != InputStatus::Read) {
                ++unreadable;
                ReportInputError(name, outcome.input.message);
                // The error above goes out even with --status, which drops just this line. True
                // without writing means go on; a false from WriteOut stops the run.
                return status_only || WriteOut(CheckedName(name) + ": FAILED open or read\n");
            }
            if (outcome.digest != item.entry.expected) {
                ++mismatched;
                return status_only || WriteOut(CheckedName(name) + ": FAILED\n");
            }
            ++matched;
            return status_only || options.report == Report::Quiet ||
                   WriteOut(CheckedName(name) + ": OK\n");
        },
        // Each line shows as soon as it is known, into a pipe too.
        FlushOutput);
    // The threads of RunInOrder are joined by now, so reading the failure does not race with the
    // source. Earlier results may already be printed, but the summary is left out.
    if (!source.failure().empty()) {
        ReportInputError(list, source.failure());
        return false;
    }
    if (entries == 0) {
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
    // Under --ignore-missing a list whose files are all missing has no mismatch and nothing
    // unreadable, so `matched` has to be asked for as well. Malformed lines, those lacking a seed
    // included, count against the list only with --strict.
    return matched != 0 && mismatched == 0 && unreadable == 0 &&
           !(options.strict && malformed != 0);
}

int CheckLists(const Options& options) {
    bool all_good = true;
    for (const std::string& list : options.files) {
        // CheckList stands first so that && cannot skip it: a list that fails does not keep later
        // ones from being checked.
        all_good = CheckList(options, list) && all_good;
    }
    return all_good ? 0 : 1;
}

} // namespace

int RunProgram(const std::vector<std::string>& args) {
    Options options;
    try {
        options = ParseOptions(args, DefaultJobs());
    } catch (const UsageError& error) {
        ReportError(error.what());
        return 2;
    }
    int status = 0;
    if (options.help) {
        WriteOut(kHelp);
    } else if (options.version) {
        WriteOut("ostrandsum (Ostrand) " OSTRAND_VERSION_STRING "\n");
    } else {
        status = options.check ? CheckLists(options) : HashFiles(options);
    }
    // Has to follow the last write: output may still sit in the buffer, and a full disk may show
    // up only now. It gives 1 whatever `status` holds.
    if (!FinishOutput()) {
        return 1;
    }
    return status;
}

} // namespace ostrandsum
