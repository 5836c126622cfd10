// The network driver's configuration: the launcher's options and the
// settings VARNO_NETFAULT and VARNO_NETLOG.
#include "platform/netdriver/netdriver.h"

#include "platform/host/host.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Stores the message and returns false, so a caller can fail with a reason in a single return
// expression.
bool bad(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

// Gives one item more than there are separators, keeping empty items: "1,,2" gives "1", "", "2".
// Empty text is the exception and gives no items at all.
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, by)) out.push_back(item);
    // getline reports no item after a final separator, so the empty last one is added here: "a,"
    // gives "a" and "".
    if (!text.empty() && text.back() == by) out.emplace_back();
    return out;
}

// Reads a decimal number that must fill the whole text and lie in lo..hi, both included. *out is
// written only on success, so a caller's earlier value survives a failure.
bool whole_number(const std::string& text, long lo, long hi, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so anything but the terminator there
    // means trailing text: "12x" stops at 'x' and is refused.
    if (*end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Like whole_number, for a floating-point value; exponents are accepted, so "1e3" is 1000.
bool real_number(const std::string& text, double lo, double hi, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The range test is written as a negated "inside" so that NaN, which strtod can return for
    // "nan", is refused: every comparison with it is false.
    if (*end != '\0' || !(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
}

// "1,2/3,bot/-": the three sides' slots, each a node number, "bot" (a
// computer player) or "-" (empty); missing slots are empty.
bool parse_setup(const std::string& text, int nodes, int16_t ids[9], std::string* error) {
    // Empty text gives no sides, which leaves all nine slots empty.
    const std::vector<std::string> sides = split(text, '/');
    if (sides.size() > 3) {
        *error = "--setup has more than three sides";
        return false;
    }
    // In ids, -2 is an empty slot and -1 a computer player; node numbers start at 1 and cannot
    // collide with them. Filling everything first covers the sides and slots that the text leaves
    // out.
    for (int i = 0; i < 9; ++i) ids[i] = -2;
    for (size_t t = 0; t < sides.size(); ++t) {
        const std::vector<std::string> slots = split(sides[t], ',');
        if (slots.size() > 3) {
            *error = "--setup side " + std::to_string(t) + " has more than three slots";
            return false;
        }
        for (size_t s = 0; s < slots.size(); ++s) {
            long node = 0;
            // Each side owns three consecutive entries. "1,2/3,bot/-" gives 1, 2, -2, then 3, -1,
            // -2, then three times -2. An error further on leaves the earlier entries written.
            int16_t& id = ids[3 * t + s];
            if (slots[s] == "bot")
                id = -1;
            else if (slots[s] == "-" || slots[s].empty())
                id = -2;
            else if (whole_number(slots[s], 1, nodes, &node))
                id = static_cast<int16_t>(node);
            else {
                *error = "--setup slot '" + slots[s] + "' is not a node, bot or -";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Reads a list such as "drop=0.1,delay=50" into a local copy and hands it over only when every
// item is good, so a failure leaves *faults as it was. Empty text succeeds with the defaults of
// NetFaults, and a key given twice keeps its last value.
bool netdriver_parse_faults(const std::string& text, NetFaults* faults, std::string* error) {
    NetFaults f;
    for (const std::string& item : split(text, ',')) {
        // Empty items are skipped, so a doubled or trailing comma does no harm.
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        // Without '=' the position is npos and the key is the whole item. Its value is then empty,
        // which both number readers refuse, so a bare "drop" is reported as a bad value.
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        long seed = 0;
        bool ok;
        if (key == "drop") ok = real_number(value, 0.0, 1.0, &f.drop);
        else if (key == "dup") ok = real_number(value, 0.0, 1.0, &f.duplicate);
        else if (key == "reorder") ok = real_number(value, 0.0, 1.0, &f.reorder);
        else if (key == "delay") ok = real_number(value, 0.0, 10000.0, &f.delay_ms);
        else if (key == "jitter") ok = real_number(value, 0.0, 10000.0, &f.jitter_ms);
        else if (key == "hold") ok = real_number(value, 0.0, 10000.0, &f.reorder_ms);
        else if (key == "seed") {
            ok = whole_number(value, 0, 2147483647, &seed);
            f.seed = static_cast<uint64_t>(seed);
        } else {
            *error = "unknown fault '" + key + "' (drop, dup, reorder, delay, jitter, hold, seed)";
            return false;
        }
        if (!ok) {
            *error = "bad value for fault '" + key + "': " + value;
            return false;
        }
    }
    *faults = f;
    return true;
}

// Works in three steps: read the launcher's options, pass the remaining words to the game, then
// check what depends on several options together. The settings collect in a local copy that
// reaches *config only at the end; *game_args is already replaced before the last checks.
bool netdriver_parse_options(int argc, char** argv, NetDriverConfig* config, std::vector<std::string>* game_args,
                             std::string* error) {
    NetDriverConfig c;
    std::string setup, fault;
    bool fault_given = false;
    int i = 1;
    // Takes the word after the option and moves the shared index onto it, so the loop's own
    // increment then steps past it. The word is taken as it is, even if it starts with "--".
    auto value = [&](const char* option, std::string* out) {
        if (i + 1 >= argc) {
            *error = std::string(option) + " needs a value";
            return false;
        }
        *out = argv[++i];
        return true;
    };
    for (; i < argc; ++i) {
        const std::string word = argv[i];
        std::string v;
        long n = 0;
        if (word == "--") {
            // Steps over the separator itself, so the next word goes to the game even if it begins
            // with "--".
            ++i;
            break;
        }
        // The first word without a leading "--" ends the launcher's options and stays at index i,
        // as the first game argument.
        if (word.rfind("--", 0) != 0) break;
        // Handled before a value is fetched, because this option has none and would otherwise
        // swallow the next word.
        if (word == "--block") {
            c.block_mode = true;
            continue;
        }
        if (!value(word.c_str(), &v)) return false;
        if (word == "--node") {
            if (!whole_number(v, 1, 8, &n)) return bad(error, "--node must be 1 to 8");
            c.node = static_cast<int>(n);
        } else if (word == "--peers") {
            c.peers = split(v, ',');
        } else if (word == "--name") {
            c.name = v;
        } else if (word == "--session") {
            if (!whole_number(v, 1, 0xFFFFFF, &n)) return bad(error, "--session must be 1 to 16777215");
            c.session = static_cast<uint32_t>(n);
        } else if (word == "--vector") {
            if (!whole_number(v, 0x20, 0xFF, &n)) return bad(error, "--vector must be 32 to 255");
            c.vector = static_cast<int>(n);
        } else if (word == "--setup") {
            // Kept as text for now: its node numbers are checked against the number of peers, and
            // --peers may come later on the command line.
            setup = v;
            c.setup = true;
        } else if (word == "--teams") {
            const std::vector<std::string> t = split(v, ',');
            if (t.size() != 3) return bad(error, "--teams needs three team numbers");
            for (int k = 0; k < 3; ++k) {
                if (!whole_number(t[k], 0, 11, &n)) return bad(error, "--teams: a team is 0 to 11");
                c.setup_choices[k] = static_cast<int16_t>(n);
            }
        } else if (word == "--arena") {
            if (!whole_number(v, 0, 11, &n)) return bad(error, "--arena must be 0 to 11");
            c.setup_arena = static_cast<int16_t>(n);
        } else if (word == "--goal-limit") {
            if (!whole_number(v, 0, 99, &n)) return bad(error, "--goal-limit must be 0 to 99");
            c.setup_goal_limit = static_cast<int16_t>(n);
        } else if (word == "--time-limit") {
            if (!whole_number(v, 0, 99, &n)) return bad(error, "--time-limit must be 0 to 99 minutes");
            c.setup_time_limit = static_cast<int16_t>(n);
        } else if (word == "--auto-ready") {
            if (!whole_number(v, 0, 3600, &n)) return bad(error, "--auto-ready must be 0 to 3600 seconds");
            c.auto_ready = static_cast<int16_t>(n);
        } else if (word == "--fault") {
            fault = v;
            // Records that the option was present, since its text may be empty: --fault "" still
            // overrides VARNO_NETFAULT and leaves the faults at their defaults.
            fault_given = true;
        } else if (word == "--connect-timeout") {
            if (!whole_number(v, 1, 3600, &n)) return bad(error, "--connect-timeout must be 1 to 3600 seconds");
            c.connect_timeout_ms = static_cast<int>(n * 1000);
        } else if (word == "--peer-timeout") {
            if (!whole_number(v, 100, 600000, &n)) return bad(error, "--peer-timeout must be 100 to 600000 ms");
            c.peer_timeout_ms = static_cast<int>(n);
        } else {
            *error = "unknown option " + word;
            return false;
        }
    }
    // From here i stands on the first game argument, or equals argc when there is none.
    game_args->clear();
    for (; i < argc; ++i) game_args->push_back(argv[i]);
    const int nodes = static_cast<int>(c.peers.size());
    // The position in the list is the node number, so the count is also the highest node that
    // --node and --setup may name.
    if (nodes < 1 || nodes > 8) return bad(error, "--peers names 1 to 8 addresses, node 1 first");
    if (c.node < 1 || c.node > nodes) return bad(error, "--node must name one of the --peers");
    if (c.setup && c.block_mode) return bad(error, "--setup needs the shared record (not --block)");
    if (c.setup && !parse_setup(setup, nodes, c.setup_ids, error)) return false;
    if (!fault_given)
        if (const char* env = host_setting("VARNO_NETFAULT")) fault = env;
    if (!netdriver_parse_faults(fault, &c.faults, error)) return false;
    if (const char* log = host_setting("VARNO_NETLOG")) {
        std::string path = log;
        const size_t at = path.find("%d");
        // Puts the node number in place of the first "%d", so nodes that share one setting can log
        // to separate files: "net%d.log" becomes "net2.log" on node 2.
        if (at != std::string::npos) path.replace(at, 2, std::to_string(c.node));
        c.log_path = path;
    }
    *config = c;
    return true;
}
