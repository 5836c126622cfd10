// Composes the sample game's two songs as Standard MIDI Files (format 1)
// behind the sound kit's signature "SKSONGDATA0100": gen_songs FOLDER writes
// menu.sng (the menus: calm, 96 beats a minute) and arena.sng (the matches:
// driving, 132 beats a minute). Both are built from a chord progression by
// fixed patterns, so every build writes the same bytes, and both end on a
// whole bar so they loop cleanly.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kTicks = 480;  // per quarter note

struct Event {
    uint32_t tick;
    int order;  // note-offs before note-ons at the same tick
    std::vector<uint8_t> bytes;
};

struct Track {
    std::vector<Event> events;
    void add(uint32_t tick, std::vector<uint8_t> bytes, int order = 1) { events.push_back({tick, order, std::move(bytes)}); }
    void note(int channel, uint32_t tick, uint32_t length, int key, int velocity) {
        add(tick, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)});
        add(tick + length, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0}, 0);
    }
    void program(int channel, int program) {
        add(0, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)}, -1);
    }
    void control(int channel, int number, int value) {
        add(0, {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(number), static_cast<uint8_t>(value)}, -1);
    }
    std::vector<uint8_t> bytes(uint32_t end) {
        std::stable_sort(events.begin(), events.end(),
                         [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
        std::vector<uint8_t> out;
        uint32_t now = 0;
        auto vlq = [&](uint32_t v) {
            uint8_t b[5];
            int n = 0;
            b[n++] = v & 0x7F;
            while (v >>= 7) b[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
            while (n) out.push_back(b[--n]);
        };
        for (const Event& e : events) {
            vlq(e.tick - now);
            now = e.tick;
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
        }
        vlq(end > now ? end - now : 0);
        out.insert(out.end(), {0xFF, 0x2F, 0x00});
        return out;
    }
};

struct Song {
    int bpm;
    std::vector<std::vector<int>> chords;  // one a bar: root first, MIDI keys
    int bars;
    int pad, arp, bass, lead;              // General MIDI programs
    bool driving;
};

void put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<uint8_t>(v >> s));
}

std::vector<uint8_t> compose(const Song& s) {
    const uint32_t bar = 4 * kTicks, end = bar * static_cast<uint32_t>(s.bars);
    Track tempo, pad, arp, bass, lead, drums;
    const uint32_t us = 60000000u / static_cast<uint32_t>(s.bpm);
    tempo.add(0, {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)});
    tempo.add(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});
    pad.program(0, s.pad);
    pad.control(0, 7, 70);
    arp.program(1, s.arp);
    arp.control(1, 7, 80);
    bass.program(2, s.bass);
    bass.control(2, 7, 100);
    lead.program(3, s.lead);
    lead.control(3, 7, 85);
    for (int b = 0; b < s.bars; ++b) {
        const std::vector<int>& c = s.chords[static_cast<size_t>(b) % s.chords.size()];
        const uint32_t t = bar * static_cast<uint32_t>(b);
        for (int key : c) pad.note(0, t, bar - 20, key, 60);
        // Arpeggio in eighths (menu) or sixteenths (arena) over the chord.
        const int steps = s.driving ? 16 : 8;
        const uint32_t step = bar / static_cast<uint32_t>(steps);
        for (int i = 0; i < steps; ++i) {
            const int key = c[static_cast<size_t>(i) % c.size()] + 12 * ((i / static_cast<int>(c.size())) % 2 + 1);
            arp.note(1, t + step * i, step - 10, key, 70 + (i % 4 == 0 ? 15 : 0));
        }
        // Bass: the root on the beats (and the fifth on the off-beats when driving).
        for (int q = 0; q < 4; ++q) {
            bass.note(2, t + kTicks * q, kTicks / 2, c[0] - 24, 95);
            if (s.driving) bass.note(2, t + kTicks * q + kTicks / 2, kTicks / 2 - 20, c[0] - 17, 80);
        }
        // A lead line in the second half of every four bars: chord tones stepping down.
        if (b % 4 >= 2) {
            for (int q = 0; q < 4; ++q) {
                const int key = c[static_cast<size_t>((3 - q + b) % static_cast<int>(c.size()))] + 24;
                lead.note(3, t + kTicks * q, kTicks - 30, key, 90);
            }
        }
        // Drums on channel 10: kick, snare, hats.
        for (int q = 0; q < 4; ++q) {
            const uint32_t beat = t + kTicks * q;
            if (q % 2 == 0 || s.driving) drums.note(9, beat, 60, 36, q % 2 == 0 ? 110 : 80);
            if (q % 2 == 1) drums.note(9, beat, 60, s.driving ? 38 : 37, 90);
            drums.note(9, beat + kTicks / 2, 40, 42, 60);
            if (s.driving) drums.note(9, beat, 40, 42, 70);
        }
        if (b % 8 == 7) drums.note(9, t + 3 * kTicks + kTicks / 2, 200, 49, 90);
    }
    std::vector<uint8_t> out(std::begin("SKSONGDATA0100"), std::end("SKSONGDATA0100") - 1);
    out.insert(out.end(), {'M', 'T', 'h', 'd'});
    put32(&out, 6);
    out.insert(out.end(), {0, 1, 0, 6, static_cast<uint8_t>(kTicks >> 8), static_cast<uint8_t>(kTicks & 0xFF)});
    for (Track* tr : {&tempo, &pad, &arp, &bass, &lead, &drums}) {
        const std::vector<uint8_t> bytes = tr->bytes(end);
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        put32(&out, static_cast<uint32_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_songs FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Am F C G, strings, electric piano, fingered bass, flute.
    const Song menu{96, {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}}, 16, 48, 4, 33, 73, false};
    // Em C G D, a synth pad, square lead arpeggio, synth bass, saw lead.
    const Song arena{132, {{52, 55, 59}, {48, 52, 55}, {55, 59, 62}, {50, 54, 57}}, 16, 89, 80, 38, 81, true};
    if (!write(dir + "/menu.sng", compose(menu)) || !write(dir + "/arena.sng", compose(arena))) {
        std::fprintf(stderr, "gen_songs: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
