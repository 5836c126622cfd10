// The kit's song format: "SKSONGDATA0100" and a Standard MIDI File of format
// 0 or 1, read into one list of channel events in time order (the tempo map
// applied). Every length is checked against the bytes given.
#include "platform/soundkit/sk_internal.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns a song's bytes into channel events stamped in seconds. sk_song_parse checks the signature
// and header, then hands each track chunk to read_track, which appends events at absolute ticks to
// one shared list and raises a common end tick. Only when the tracks are in is the list sorted and
// walked to turn ticks into seconds, because a tempo change in one track also governs the notes of
// the others. Reads go through Reader, whose ok flag stays false after a failure, so several
// fields can be read before one check.
constexpr size_t kMaxEvents = 1u << 20;
constexpr int kMaxTracks = 256;

// A big-endian cursor over borrowed bytes. Code that moves `at` by hand must call has() first:
// `at` may never pass `size`, or size - at would wrap.
struct Reader {
    const uint8_t* p;
    size_t size;
    size_t at = 0;
    bool ok = true;

    bool has(size_t n) const { return ok && size - at >= n; }
    // A short read consumes nothing and returns 0, so a 0 means data only while ok is still true.
    uint32_t be(int bytes) {
        if (!has(static_cast<size_t>(bytes))) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | p[at++];
        return v;
    }
    uint8_t byte() { return static_cast<uint8_t>(be(1)); }
    // A variable-length quantity of at most four bytes.
    uint32_t vlq() {
        // Seven bits a byte, the high bit meaning more: 81 48 gives (1 << 7) | 48h = 200. A fourth
        // byte with its high bit set fails the reader.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
};

// An event at a tick, before the tempo map: channel events, and tempo
// changes (status 0, the tempo in microseconds per quarter in `tempo`).
struct TickEvent {
    uint64_t tick;
    int track;
    // The list's size when the event was added, so a track's events at one tick keep their file
    // order.
    size_t order;
    uint8_t status, a, b;
    uint32_t tempo;
};

// The reader is a copy bounded to one chunk, so the caller moves its own position past the track.
// Bytes after an end marker are ignored.
bool read_track(Reader r, int track, std::vector<TickEvent>* out, uint64_t* end_tick, std::string* why) {
    uint64_t tick = 0;
    uint8_t running = 0;
    while (r.at < r.size) {
        tick += r.vlq();
        uint8_t status = r.byte();
        if (!r.ok) break;
        if (status == 0xFF) {
            const uint8_t type = r.byte();
            const uint32_t length = r.vlq();
            if (!r.has(length)) {
                r.ok = false;
                break;
            }
            if (type == 0x2F) {
                *end_tick = std::max(*end_tick, tick);
                return true;
            }
            if (type == 0x51 && length == 3) {
                // 07 A1 20 gives 500000, half a second a quarter. A tempo of 0 would stop the
                // clock, so it becomes 500000 too.
                const uint32_t tempo = (uint32_t{r.p[r.at]} << 16) | (uint32_t{r.p[r.at + 1]} << 8) | r.p[r.at + 2];
                out->push_back({tick, track, out->size(), 0, 0, 0, tempo ? tempo : 500000});
            }
            r.at += length;
            running = 0;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            const uint32_t length = r.vlq();
            if (!r.has(length)) {
                r.ok = false;
                break;
            }
            r.at += length;
            running = 0;
            continue;
        }
        uint8_t a = 0;
        if (status < 0x80) {
            if (!running) {
                *why = "a data byte without a status";
                return false;
            }
            // Running status: this byte is already the first data byte. After 90 3C 64, a delta
            // and then 40 64 make another 90 event.
            a = status;
            status = running;
        } else if (status >= 0xF0) {
            *why = "a system message inside a track";
            return false;
        } else {
            a = r.byte();
        }
        running = status;
        const uint8_t kind = status & 0xF0;
        // Program change and channel pressure carry one data byte; reading a second would eat the
        // next delta time.
        const uint8_t b = (kind == 0xC0 || kind == 0xD0) ? 0 : r.byte();
        if (!r.ok) break;
        if (out->size() >= kMaxEvents) {
            *why = "too many events";
            return false;
        }
        out->push_back({tick, track, out->size(), status, static_cast<uint8_t>(a & 0x7F), static_cast<uint8_t>(b & 0x7F), 0});
    }
    // A track without its end marker ends at its last event.
    if (!r.ok) {
        *why = "a track runs past its chunk";
        return false;
    }
    *end_tick = std::max(*end_tick, tick);
    return true;
}

}  // namespace

// On failure the song is left empty and *why, if given, holds the reason: events are stored only
// after every check has passed.
bool sk_song_parse(const uint8_t* data, size_t size, SkSong* song, std::string* why) {
    std::string reason;
    if (!why) why = &reason;
    *song = SkSong{};
    if (!data || size < SK_SONG_SIGNATURE_BYTES || std::memcmp(data, SK_SONG_SIGNATURE, SK_SONG_SIGNATURE_BYTES) != 0) {
        *why = "no song signature";
        return false;
    }
    Reader r{data + SK_SONG_SIGNATURE_BYTES, size - SK_SONG_SIGNATURE_BYTES};
    if (!r.has(14) || std::memcmp(r.p, "MThd", 4) != 0) {
        *why = "no MIDI file header";
        return false;
    }
    r.at = 4;
    const uint32_t header = r.be(4);
    const uint32_t format = r.be(2);
    const uint32_t tracks = r.be(2);
    const uint32_t division = r.be(2);
    // header < 6 is tested first so that header - 6 cannot wrap. A longer header is accepted and
    // its extra bytes skipped.
    if (header < 6 || !r.has(header - 6) || format > 1 || tracks == 0 || tracks > kMaxTracks || division == 0) {
        *why = "a MIDI file header of an unplayable kind";
        return false;
    }
    r.at += header - 6;
    // Ticks to seconds: per quarter note under the tempo map, or SMPTE frames.
    double smpte_ticks_per_second = 0.0;
    if (division & 0x8000) {
        // The high byte is the negated frame rate: E728h gives 25 frames of 40 ticks, 1000 ticks a
        // second. A rate of 29 means 29.97.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int per_frame = division & 0xFF;
        if (fps <= 0 || per_frame == 0) {
            *why = "a bad SMPTE division";
            return false;
        }
        smpte_ticks_per_second = (fps == 29 ? 29.97 : fps) * per_frame;
    }
    std::vector<TickEvent> events;
    uint64_t end_tick = 0;
    for (uint32_t t = 0; t < tracks; ++t) {
        if (!r.has(8)) {
            *why = "fewer tracks than the header says";
            return false;
        }
        const bool is_track = std::memcmp(r.p + r.at, "MTrk", 4) == 0;
        r.at += 4;
        const uint32_t length = r.be(4);
        if (!r.has(length)) {
            *why = "a chunk runs past the song's end";
            return false;
        }
        if (!is_track) {  // an unknown chunk is skipped and does not count
            r.at += length;
            // At t = 0 this wraps, and the loop's ++t brings it back to 0.
            --t;
            continue;
        }
        if (!read_track(Reader{r.p + r.at, length}, static_cast<int>(t), &events, &end_tick, why)) return false;
        r.at += length;
    }
    std::stable_sort(events.begin(), events.end(), [](const TickEvent& x, const TickEvent& y) {
        return x.tick != y.tick ? x.tick < y.tick : x.track != y.track ? x.track < y.track : x.order < y.order;
    });
    double seconds = 0.0;
    uint64_t last_tick = 0;
    double per_tick = smpte_ticks_per_second > 0 ? 1.0 / smpte_ticks_per_second : 0.5 / division;
    song->events.reserve(events.size());
    for (const TickEvent& e : events) {
        // Time up to this event runs at the old tempo, so it is added before a change applies.
        // With division 96, 96 ticks at 500000 add 0.5 s; after a change to 250000 the next 96 add
        // 0.25 s.
        seconds += static_cast<double>(e.tick - last_tick) * per_tick;
        last_tick = e.tick;
        if (e.status == 0) {
            if (smpte_ticks_per_second <= 0) per_tick = e.tempo / 1e6 / division;
            continue;
        }
        song->events.push_back({seconds, e.status, e.a, e.b});
    }
    // end_tick is at least every track's last tick, so the subtraction cannot wrap; trailing
    // silence counts towards the length.
    song->seconds = seconds + static_cast<double>(end_tick - last_tick) * per_tick;
    return true;
}
