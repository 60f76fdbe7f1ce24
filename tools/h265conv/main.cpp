// h265conv: the conversion core on the command line, for checks with ffmpeg and for the
// benchmark.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fileio/interrupt_cleanup.h"
#include "h265conv/commands.h"

namespace {

const char kUsage[] =
    "usage: h265conv to-lp IN.h265 OUT.h265s [--chunk N | --chunk random:SEED] [--duration T]\n"
    "       h265conv to-annexb IN.h265s OUT.h265\n"
    "       h265conv bench IN.h265\n";

// Gives 2 for a command line that fits no form of the usage text. A bad option or option value
// goes through Fail instead and gives 1.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool ParseDuration(const std::string& text, REFERENCE_TIME* value) {
    // At most 18 digits, so the largest value, 999999999999999999, stays below the 64-bit limit of
    // about 9.22e18 and strtoll cannot overflow.
    if (text.empty() || text.size() > 18)
        return false;
    // Digits only: strtoll would also take leading spaces, a sign or trailing text, so "-5" and
    // "40ms" have to be refused here.
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    *value = (REFERENCE_TIME)std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    toolfiles::RemoveTemporaryFilesOnInterrupt();
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    if (command == "to-lp" && argc >= 4) {
        ChunkPlan plan;
        REFERENCE_TIME duration = 0;
        // Options are name and value pairs after the two paths. With "--chunk 188" argc is 6: i is
        // 4, the value is argv[5], and the loop ends at 6. A repeated --duration keeps the last
        // value.
        for (int i = 4; i < argc; i += 2) {
            std::string option = argv[i];
            if (i + 1 >= argc)
                return Fail("option " + option + " needs a value");
            std::string value = argv[i + 1];
            if (option == "--chunk") {
                if (!plan.Parse(value))
                    return Fail("bad --chunk value: " + value);
            } else if (option == "--duration") {
                if (!ParseDuration(value, &duration))
                    return Fail("bad --duration value: " + value);
            } else {
                return Fail("unknown option " + option);
            }
        }
        return RunToLengthPrefixed(argv[2], argv[3], plan, duration);
    }
    if (command == "to-annexb" && argc == 4)
        return RunToAnnexB(argv[2], argv[3]);
    if (command == "bench" && argc == 3)
        return RunBench(argv[2]);
    // Also reached by a known command with the wrong number of arguments, such as to-annexb with
    // one path.
    return Usage();
}
