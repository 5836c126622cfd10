// The clip kit: a clip is read whole and checked once at open (every size,
// every frame's chunks and pixel codes), so playing it can never read past
// its bytes; frames are decoded into the kit's own picture and copied to the
// screen; the sound is gathered into one track a channel and played as
// samples of the sound kit from frame 0 on.
#include "platform/clipkit/clipkit.h"

#include "platform/clipkit/ck_format.h"
#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/screen.h"
#include "platform/soundkit/soundkit.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr uint32_t kWindow = 0xA0000;
constexpr uint32_t kWindowBytes = 65536;
// Bounds the bank table that show() indexes by picture offset: 24 entries of 65536 bytes reach
// 1572864 bytes, and copying stops at the first byte beyond that.
constexpr int kWindowEntries = 24;

// Offsets count from the start of the clip's bytes. 0 can stand for none because the 32-byte
// header lies there, so no chunk's bytes can. A pixel chunk may be empty, so pixel_kind, not
// pixel_bytes, tells whether the frame has one.
struct FrameIndex {
    uint32_t palette = 0;  // offset of the palette's bytes, 0 none
    uint32_t pixels = 0;   // offset of the pixel codes, 0 none
    uint32_t pixel_bytes = 0;
    uint8_t pixel_kind = 0;
};

}  // namespace

// Lives in a block from take() and owns the five buffers it points to, data, frames, picture and
// both tracks; free_state() returns them. The null defaults matter: they let free_state() run on a
// half-built state.
struct CkState {
    uint8_t* data = nullptr;  // the clip's bytes
    size_t size = 0;
    FrameIndex* frames = nullptr;
    uint8_t* picture = nullptr;
    int frame_rate = 0;  // hundredths of a frame per second
    // The sound: one track of signed 16-bit samples a channel.
    uint32_t audio_rate = 0;
    int channels = 0;
    uint8_t* track[2] = {nullptr, nullptr};
    uint32_t track_bytes = 0;
    bool sound = false;
    int volume[2] = {CK_VOLUME_MAX, CK_VOLUME_MAX};
    // Sample handles on g_driver, negative when the channel has no voice; a mono clip uses just
    // the first.
    int32_t voice[2] = {-1, -1};
    // Timing: the tick at which frame 0 was shown.
    bool started = false;
    bool wrapped = false;  // at frame 0 again, the last frame's time still running
    uint32_t start_tick = 0;
    // Where frames go.
    bool to_screen = false;
    int x = 0, y = 0;
    int32_t bytes_per_line = 0;
    // Has two meanings. Without a bank routine it is the base address of the screen's lines; with
    // one it is a table of 16-bit values, one for each 64 KB of picture, that are passed to the
    // routine.
    const void* window = nullptr;
    CkBankRoutine bank = nullptr;
};

namespace {

// Code and text of the last failure. The two open calls reset the code to CK_OK; other calls leave
// it alone when they succeed, so it matters just after a call that reports failure.
int g_error = CK_OK;
std::string g_error_text;

CkAllocFn g_alloc = nullptr;
CkReleaseFn g_release = nullptr;
CkFreeSpaceFn g_free_space = nullptr;

int16_t g_driver = -1;
int32_t g_timer_rate = 90;
int32_t g_timer = -1;
// Advanced by the timer routine and read by the playing code, hence atomic. It may wrap past 32
// bits, since ck_wait() uses just the difference from start_tick.
std::atomic<uint32_t> g_ticks{0};

void tick() { g_ticks.fetch_add(1, std::memory_order_relaxed); }

int fail(int code, const std::string& why) {
    g_error = code;
    g_error_text = why;
    return code;
}

// The allocation hook takes a signed 32-bit size, so anything larger is refused here. Callers must
// not count on zeroed memory: calloc gives it, but a hook need not.
void* take(size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return nullptr;
    void* p = g_alloc ? g_alloc(static_cast<int32_t>(size)) : std::calloc(1, size);
    return p;
}

// Uses the release hook set at this moment, so the hooks must not change between opening a clip
// and closing it, or a block would go back to a different allocator than it came from.
void give(void* p) {
    if (!p) return;
    if (g_release)
        g_release(p);
    else
        std::free(p);
}

// A handle alone is not enough: the timer service must still hold our routine under it. A timer
// that was removed or replaced elsewhere thus counts as stopped and can be started again.
bool timer_running() { return g_timer >= 0 && sk_timer_routine_of(g_timer) == tick; }

// Each value travels as long long, so formats must use %lld whatever the argument's own type.
// Messages are cut at 159 characters.
std::string text(const char* format, long long a = 0, long long b = 0, long long c = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// ---- reading -------------------------------------------------------------------

struct Header {
    int width, height, frames, frame_rate;
    uint32_t audio_rate;
    int channels, bits;
};

int read_header(const uint8_t* p, size_t size, Header* h) {
    // Must come first: the field reads below reach up to byte 31 with no check of their own.
    if (size < ck::kHeaderBytes)
        return fail(CK_ERR_BAD_CLIP, text("%lld bytes: shorter than a clip's header", static_cast<long long>(size)));
    if (std::memcmp(p, ck::kMagic, 4) != 0) return fail(CK_ERR_BAD_CLIP, "not a clip (no VCLP signature)");
    if (ck::get16(p + ck::kOffVersion) != ck::kVersion)
        return fail(CK_ERR_BAD_CLIP, text("clip version %lld, not 1", ck::get16(p + ck::kOffVersion)));
    if (ck::get16(p + ck::kOffHeaderBytes) != ck::kHeaderBytes)
        return fail(CK_ERR_BAD_CLIP, text("a header of %lld bytes, not 32", ck::get16(p + ck::kOffHeaderBytes)));
    h->width = static_cast<int>(ck::get16(p + ck::kOffWidth));
    h->height = static_cast<int>(ck::get16(p + ck::kOffHeight));
    h->frames = static_cast<int>(ck::get16(p + ck::kOffFrameCount));
    h->frame_rate = static_cast<int>(ck::get16(p + ck::kOffFrameRate));
    h->audio_rate = ck::get32(p + ck::kOffAudioRate);
    h->channels = p[ck::kOffAudioChannels];
    h->bits = p[ck::kOffAudioBits];
    if (h->width < 1 || h->width > ck::kMaxWidth || h->height < 1 || h->height > ck::kMaxHeight)
        return fail(CK_ERR_BAD_CLIP, text("a frame size of %lldx%lld", h->width, h->height));
    if (h->frames < 1 || h->frames > ck::kMaxFrames) return fail(CK_ERR_BAD_CLIP, text("%lld frames", h->frames));
    if (h->frame_rate < ck::kMinFrameRate || h->frame_rate > ck::kMaxFrameRate)
        return fail(CK_ERR_BAD_CLIP, text("a frame rate of %lld hundredths", h->frame_rate));
    // Sound is either wholly absent or wholly described. A mix, such as a rate with 0 channels, is
    // refused, because later code divides by channels and by bytes a sample once the rate is not
    // 0.
    const bool silent = h->audio_rate == 0 && h->channels == 0 && h->bits == 0;
    const bool sound = h->audio_rate >= ck::kMinAudioRate && h->audio_rate <= ck::kMaxAudioRate &&
                       (h->channels == 1 || h->channels == 2) && (h->bits == 8 || h->bits == 16);
    if (!silent && !sound)
        return fail(CK_ERR_BAD_CLIP,
                    text("sound of %lld Hz, %lld channels, %lld bits", h->audio_rate, h->channels, h->bits));
    if (ck::get16(p + ck::kOffFlags) != 0 || ck::get32(p + ck::kOffReserved) != 0)
        return fail(CK_ERR_BAD_CLIP, "reserved header fields are not 0");
    const uint32_t frame_bytes = ck::get32(p + ck::kOffFrameBytes);
    if (frame_bytes != size - ck::kHeaderBytes)
        return fail(CK_ERR_BAD_CLIP, text("the header says %lld bytes of frames, the clip holds %lld", frame_bytes,
                                          static_cast<long long>(size - ck::kHeaderBytes)));
    return CK_OK;
}

// Checks frame f's chunks, which lie at [at, end) of p, and indexes them;
// adds its sound bytes to *sound_bytes.
int read_frame(const uint8_t* p, uint32_t at, uint32_t end, int f, const Header& h, FrameIndex* index,
               uint64_t* sound_bytes) {
    bool have_sound = false;
    const size_t pixels = static_cast<size_t>(h.width) * static_cast<size_t>(h.height);
    while (at < end) {
        if (end - at < ck::kChunkHeaderBytes) return fail(CK_ERR_BAD_CLIP, text("frame %lld: a chunk is cut short", f));
        const uint8_t kind = p[at];
        const uint32_t n = ck::get32(p + at + 1);
        at += ck::kChunkHeaderBytes;
        // Compared against what remains, not as at + n > end, since a huge n could wrap the 32-bit
        // sum and pass. The check above keeps at from exceeding end.
        if (n > end - at)
            return fail(CK_ERR_BAD_CLIP, text("frame %lld: a chunk of %lld bytes, %lld remain", f, n, end - at));
        switch (kind) {
            case ck::kChunkPalette:
                if (index->palette || n != ck::kPaletteBytes)
                    return fail(CK_ERR_BAD_CLIP, text("frame %lld: a second palette or one of %lld bytes", f, n));
                for (uint32_t i = 0; i < n; ++i)
                    if (p[at + i] > 63) return fail(CK_ERR_BAD_CLIP, text("frame %lld: a palette value above 63", f));
                index->palette = at;
                break;
            case ck::kChunkPicture:
            case ck::kChunkDelta:
                if (index->pixel_kind) return fail(CK_ERR_BAD_CLIP, text("frame %lld: a second picture", f));
                if (kind == ck::kChunkDelta && f == 0)
                    return fail(CK_ERR_BAD_CLIP, "frame 0: changes with no picture before them");
                // A dry run with no picture. ck_do_frame() later runs the same codes over the same
                // pixel count, which is why it can ignore the result there.
                if (!ck::apply_codes(p + at, n, nullptr, pixels))
                    return fail(CK_ERR_BAD_CLIP,
                                text("frame %lld: pixel codes run past the picture or end inside a code", f));
                index->pixels = at;
                index->pixel_bytes = n;
                index->pixel_kind = kind;
                break;
            case ck::kChunkSound:
                if (h.audio_rate == 0 || have_sound)
                    return fail(CK_ERR_BAD_CLIP, text("frame %lld: sound in a silent clip, or twice", f));
                // For 16-bit stereo n must be a multiple of 4, so 6 bytes are refused. This keeps
                // both tracks the same length and lets gather_sound() divide without remainder.
                if (n % static_cast<uint32_t>(h.channels * h.bits / 8) != 0)
                    return fail(CK_ERR_BAD_CLIP, text("frame %lld: %lld bytes of sound, not whole samples", f, n));
                have_sound = true;
                *sound_bytes += n;
                break;
            default: return fail(CK_ERR_BAD_CLIP, text("frame %lld: a chunk of unknown kind %lld", f, kind));
        }
        at += n;
    }
    return CK_OK;
}

// Checks and indexes every frame of a clip whose header holds; the bytes of
// sound they carry go to *sound_bytes.
int read_frames(const uint8_t* data, size_t size, const Header& h, FrameIndex* frames, uint64_t* sound_bytes) {
    uint32_t at = ck::kHeaderBytes;
    for (int f = 0; f < h.frames; ++f) {
        // Here at is at most size, so the subtraction cannot wrap; the same holds after the frame
        // header is passed.
        if (size - at < ck::kFrameHeaderBytes)
            return fail(CK_ERR_BAD_CLIP, text("frame %lld of %lld is missing", f, h.frames));
        const uint32_t n = ck::get32(data + at);
        at += ck::kFrameHeaderBytes;
        if (n > size - at)
            return fail(CK_ERR_BAD_CLIP,
                        text("frame %lld says %lld bytes, %lld remain", f, n, static_cast<long long>(size - at)));
        if (read_frame(data, at, at + n, f, h, &frames[f], sound_bytes) != CK_OK) return g_error;
        at += n;
    }
    if (at != size)
        return fail(CK_ERR_BAD_CLIP, text("%lld bytes after the last frame", static_cast<long long>(size - at)));
    return CK_OK;
}

// One track a channel of the sound chunks, in frame order, as signed 16-bit
// little-endian samples.
void gather_sound(CkState* s, const Header& h) {
    // Walks the chunks again without bounds checks, so read_frames() must have accepted the clip
    // and the tracks must already be allocated at track_bytes each.
    const uint32_t bytes = static_cast<uint32_t>(h.bits / 8);
    const uint32_t channels = static_cast<uint32_t>(h.channels);
    uint32_t out = 0;  // byte offset in each track
    uint32_t at = ck::kHeaderBytes;
    for (int f = 0; f < h.frames; ++f) {
        const uint32_t end = at + ck::kFrameHeaderBytes + ck::get32(s->data + at);
        at += ck::kFrameHeaderBytes;
        while (at < end) {
            const uint8_t kind = s->data[at];
            const uint32_t n = ck::get32(s->data + at + 1);
            at += ck::kChunkHeaderBytes;
            // k counts samples over all channels together. The kind test sits in the loop
            // condition, so other chunks run it zero times and are just stepped over.
            for (uint32_t k = 0; kind == ck::kChunkSound && k < n / bytes; ++k) {
                const uint8_t* q = s->data + at + k * bytes;
                // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
                // becomes 32512. 16-bit ones need the cast to regain their sign.
                const int v = bytes == 1 ? (q[0] - 128) * 256 : static_cast<int16_t>(ck::get16(q));
                // Interleaved samples are dealt out in turn: in stereo, k = 5 goes to the second
                // track, 4 bytes past out.
                uint8_t* t = s->track[k % channels] + out + 2 * (k / channels);
                t[0] = static_cast<uint8_t>(v & 0xFF);
                t[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
            }
            if (kind == ck::kChunkSound) out += 2 * (n / (bytes * channels));
            at += n;
        }
    }
}

void free_state(CkState* s) {
    if (!s) return;
    give(s->data);
    give(s->frames);
    give(s->picture);
    give(s->track[0]);
    give(s->track[1]);
    s->~CkState();
    give(s);
}

// The clip over bytes the kit now holds (taken from alloc); frees them on failure.
CkClip* make_clip(uint8_t* data, size_t size, uint32_t flags) {
    // Owns data from the call on. Until the state takes it over, each failure path must give it
    // back directly; afterwards free_state() does, and a second give() would free it twice.
    Header h{};
    if (read_header(data, size, &h) != CK_OK) {
        give(data);
        return nullptr;
    }
    void* block = take(sizeof(CkState));
    if (!block) {
        give(data);
        fail(CK_ERR_NO_MEMORY, "no memory for the clip");
        return nullptr;
    }
    CkState* s = new (block) CkState;
    s->data = data;
    s->size = size;
    s->frames = static_cast<FrameIndex*>(take(sizeof(FrameIndex) * static_cast<size_t>(h.frames)));
    s->picture = static_cast<uint8_t*>(take(static_cast<size_t>(h.width) * static_cast<size_t>(h.height)));
    void* clip_block = take(sizeof(CkClip));
    if (!s->frames || !s->picture || !clip_block) {
        give(clip_block);
        free_state(s);
        fail(CK_ERR_NO_MEMORY, "no memory for the clip");
        return nullptr;
    }
    // read_frame() takes a nonzero palette or pixel_kind as already seen, so the entries must be
    // cleared before the frames are read.
    for (int f = 0; f < h.frames; ++f) new (&s->frames[f]) FrameIndex;
    uint64_t sound_bytes = 0;
    if (read_frames(data, size, h, s->frames, &sound_bytes) != CK_OK) {
        give(clip_block);
        free_state(s);
        return nullptr;
    }
    s->frame_rate = h.frame_rate;
    s->audio_rate = h.audio_rate;
    s->channels = h.channels;
    if (sound_bytes > 0) {
        // Every sample becomes 2 bytes whatever its source width. 88200 bytes of 16-bit stereo are
        // 22050 samples a channel, so 44100 bytes a track; 1000 bytes of 8-bit mono make 2000.
        s->track_bytes = static_cast<uint32_t>(sound_bytes / static_cast<uint64_t>(h.channels * h.bits / 8) * 2);
        for (int c = 0; c < h.channels; ++c) s->track[c] = static_cast<uint8_t*>(take(s->track_bytes));
        if (!s->track[0] || (h.channels == 2 && !s->track[1])) {
            give(clip_block);
            free_state(s);
            fail(CK_ERR_NO_MEMORY, "no memory for the clip's sound");
            return nullptr;
        }
        gather_sound(s, h);
    }
    // The flag decides whether the sound is played, not whether it is gathered.
    s->sound = (flags & CK_FLAG_SOUND) != 0 && s->track_bytes > 0;
    CkClip* clip = new (clip_block) CkClip;
    clip->width = h.width;
    clip->height = h.height;
    clip->frame_count = static_cast<int16_t>(h.frames);
    clip->state = s;
    return clip;
}

// ---- playing ------------------------------------------------------------------

void locate(CkClip* clip, int frame) {
    const FrameIndex& f = clip->state->frames[frame];
    clip->frame = static_cast<int16_t>(frame);
    // A frame without a palette leaves clip->palette as it was, so the caller keeps using the last
    // one loaded.
    clip->new_palette = f.palette ? 1 : 0;
    if (f.palette) std::memcpy(clip->palette, clip->state->data + f.palette, ck::kPaletteBytes);
}

void stop_sound(CkState* s) {
    for (int32_t& v : s->voice) {
        if (v >= 0) sk_digi_stop_sample(g_driver, v);
        v = -1;
    }
}

uint32_t kit_volume(int v) { return static_cast<uint32_t>(v) * SK_VOLUME_MAX / CK_VOLUME_MAX; }

// The volume and pan of channel c's voice.
void voice_levels(const CkState* s, int c, uint32_t* volume, uint32_t* pan) {
    // Stereo voices sit hard left and hard right, each at its own side's volume.
    if (s->channels == 2) {
        *volume = kit_volume(s->volume[c]);
        *pan = c == 0 ? 0 : 0xFFFF;
        return;
    }
    // Mono has one voice: the louder side sets its volume and the difference its pan. Equal sides
    // give 0x8000, right alone 0xFFFF, left alone 1; left at half of right gives 0x8000 + 16383 =
    // 0xBFFF. Both at 0 would divide by 0, so that case is centred.
    const int l = s->volume[0], r = s->volume[1];
    const int loud = std::max(l, r);
    *volume = kit_volume(loud);
    *pan = loud == 0 ? SK_PAN_CENTRE : static_cast<uint32_t>(0x8000 + (r - l) * 0x7FFF / loud);
}

void start_sound(CkState* s) {
    // Frame 0 comes round again when a clip loops; without this the new voices would play over the
    // old ones.
    stop_sound(s);
    if (!s->sound || g_driver < 0) return;
    for (int c = 0; c < s->channels; ++c) {
        SkSampleRequest r;
        r.data = s->track[c];
        r.length = s->track_bytes;
        r.format = SK_FORMAT_S16;
        r.rate = s->audio_rate;
        r.flags = SK_SAMPLE_VOLUME | SK_SAMPLE_PAN;
        voice_levels(s, c, &r.volume, &r.pan);
        s->voice[c] = sk_digi_start_sample(g_driver, &r);
    }
}

// Copies the picture to the screen, clipped to the display and the line.
void show(const CkClip* clip) {
    const CkState* s = clip->state;
    if (!s->to_screen || !s->window || s->bytes_per_line <= 0) return;
    // Both edges are screen columns, right exclusive. A 320-wide clip at x = -10 on a 320-wide
    // screen gets left 0 and right 310, and each row is read from its pixel 10 on.
    const int right = std::min({s->x + clip->width, pc_screen_width(), static_cast<int>(s->bytes_per_line)});
    const int left = std::max(s->x, 0);
    if (right <= left) return;
    for (int row = 0; row < clip->height; ++row) {
        const int sy = s->y + row;
        if (sy < 0) continue;
        if (sy >= pc_screen_height()) break;
        const uint8_t* src = s->picture + static_cast<size_t>(row) * static_cast<size_t>(clip->width) + (left - s->x);
        uint32_t offset =
            static_cast<uint32_t>(sy) * static_cast<uint32_t>(s->bytes_per_line) + static_cast<uint32_t>(left);
        uint32_t n = static_cast<uint32_t>(right - left);
        if (!s->bank) {
            std::memcpy(static_cast<uint8_t*>(const_cast<void*>(s->window)) + offset, src, n);
            continue;
        }
        const auto* table = static_cast<const uint16_t*>(s->window);
        // A row can straddle two banks and is then copied in pieces. With offset 65000 and 640
        // pixels, 536 go to the end of entry 0 and the other 104 to the start of entry 1.
        while (n > 0) {
            const uint32_t entry = offset / kWindowBytes;
            if (entry >= static_cast<uint32_t>(kWindowEntries)) return;
            const uint32_t within = offset % kWindowBytes;
            const uint32_t piece = std::min(n, kWindowBytes - within);
            s->bank(table[entry]);
            if (uint8_t* p = pc_mem(kWindow + within, piece)) std::memcpy(p, src, piece);
            src += piece;
            offset += piece;
            n -= piece;
        }
    }
    pc_screen_touch();
}

bool valid(const CkClip* clip) { return clip && clip->state; }

}  // namespace

int ck_error() { return g_error; }
const char* ck_error_text() { return g_error_text.c_str(); }

void ck_memory_hooks(CkAllocFn alloc, CkReleaseFn release, CkFreeSpaceFn free_space) {
    g_alloc = alloc;
    g_release = release;
    g_free_space = free_space;
}

int ck_sound_setup(int16_t digital_driver, int32_t timer_rate) {
    if (timer_rate < 1 || timer_rate > 1000) return fail(CK_ERR_BAD_ARG, "a timer rate outside 1..1000");
    g_driver = digital_driver;
    // The timer's rate is given when it is registered, so a running one has to be removed and
    // registered again for the new rate to count.
    if (timer_rate != g_timer_rate && timer_running()) {
        ck_sound_timer_stop();
        g_timer_rate = timer_rate;
        return ck_sound_timer_start();
    }
    g_timer_rate = timer_rate;
    return CK_OK;
}

int ck_sound_timer_start() {
    if (timer_running()) return CK_OK;
    if (!sk_timer_is_up()) sk_timer_init(0xFF00, 0);
    if (sk_timer_register(static_cast<uint32_t>(g_timer_rate), tick, &g_timer) != 0) {
        g_timer = -1;
        return fail(CK_ERR_NO_TIMER, "the timer service has no room for the clip timer");
    }
    return CK_OK;
}

int ck_sound_timer_stop() {
    // Removes the handle just when it still runs our routine, so a timer someone else now has
    // under it is left alone.
    if (timer_running()) sk_timer_remove(g_timer);
    g_timer = -1;
    return CK_OK;
}

int ck_sound_timer_is_running() { return timer_running() ? 1 : 0; }

CkClip* ck_open_bytes(const uint8_t* data, size_t size, uint32_t flags) {
    g_error = CK_OK;
    if (!data || size == 0) {
        fail(CK_ERR_BAD_CLIP, "an empty clip");
        return nullptr;
    }
    // The limit also keeps every offset into the clip well within the 32 bits used for them.
    if (size > ck::kMaxFileBytes) {
        fail(CK_ERR_TOO_LARGE, text("%lld bytes: larger than a clip may be", static_cast<long long>(size)));
        return nullptr;
    }
    auto* copy = static_cast<uint8_t*>(take(size));
    if (!copy) {
        fail(CK_ERR_NO_MEMORY, "no memory for the clip");
        return nullptr;
    }
    std::memcpy(copy, data, size);
    // The copy belongs to make_clip() now, even when it fails, so there is nothing to free here.
    CkClip* clip = make_clip(copy, size, flags);
    if (!clip) return nullptr;
    // Loads frame 0's palette, so the caller can set it before the first ck_do_frame().
    locate(clip, 0);
    // A timer that cannot start does not fail the open: the clip is still returned, with
    // ck_error() telling of the timer.
    if (!timer_running()) ck_sound_timer_start();
    return clip;
}

CkClip* ck_open(const char* name, uint32_t flags, int32_t max_bytes) {
    g_error = CK_OK;
    if (!name || !name[0]) {
        fail(CK_ERR_BAD_ARG, "no clip name");
        return nullptr;
    }
    // The smallest of up to three limits wins; a negative max_bytes or free space sets none. The
    // free space is held against the file's size alone, so the picture and tracks can still run
    // out of memory later.
    size_t limit = ck::kMaxFileBytes;
    if (max_bytes >= 0) limit = std::min(limit, static_cast<size_t>(max_bytes));
    if (g_free_space) {
        const int64_t room = g_free_space();
        if (room >= 0) limit = std::min(limit, static_cast<size_t>(room));
    }
    std::string bytes, why;
    switch (host_read_file(name, limit, &bytes, &why)) {
        case HostRead::Ok: break;
        case HostRead::Missing: fail(CK_ERR_MISSING, "no such file"); return nullptr;
        case HostRead::Unreadable: fail(CK_ERR_UNREADABLE, why); return nullptr;
        case HostRead::TooLarge:
            fail(CK_ERR_TOO_LARGE, text("larger than the %lld bytes it may take", static_cast<long long>(limit)));
            return nullptr;
    }
    return ck_open_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), flags);
}

int ck_volume_pan(CkClip* clip, uint32_t flags, int left, int right) {
    if (!valid(clip)) return fail(CK_ERR_BAD_ARG, "no clip");
    if (!(flags & CK_FLAG_SOUND)) return CK_OK;
    CkState* s = clip->state;
    // Kept even when nothing plays, since start_sound() reads these levels for the next voices.
    s->volume[0] = std::clamp(left, 0, CK_VOLUME_MAX);
    s->volume[1] = std::clamp(right, 0, CK_VOLUME_MAX);
    for (int c = 0; c < 2; ++c) {
        if (s->voice[c] < 0) continue;
        uint32_t volume = 0, pan = 0;
        voice_levels(s, c, &volume, &pan);
        sk_digi_set_volume(g_driver, s->voice[c], volume);
        sk_digi_set_pan(g_driver, s->voice[c], pan);
    }
    return CK_OK;
}

int ck_to_screen(CkClip* clip, int x, int y, int32_t bytes_per_line, const void* window, CkBankRoutine bank) {
    if (!valid(clip) || !window || bytes_per_line <= 0) return fail(CK_ERR_BAD_ARG, "no clip or no screen");
    // Just records the target; drawing happens in ck_do_frame(). The window is kept by pointer, so
    // it must stay valid as long as frames are shown.
    CkState* s = clip->state;
    s->to_screen = true;
    s->x = x;
    s->y = y;
    s->bytes_per_line = bytes_per_line;
    s->window = window;
    s->bank = bank;
    return CK_OK;
}

int ck_do_frame(CkClip* clip) {
    if (!valid(clip)) return fail(CK_ERR_BAD_ARG, "no clip");
    CkState* s = clip->state;
    const FrameIndex& f = s->frames[clip->frame];
    const size_t pixels = static_cast<size_t>(clip->width) * static_cast<size_t>(clip->height);
    // Skip codes leave pixels untouched, so a full picture needs a cleared base. Frame 0 is
    // cleared even without pixel codes, or a looping clip would start over its last picture.
    // Change frames build on what is there, so frames must be done in order, none left out.
    if (f.pixel_kind == ck::kChunkPicture || clip->frame == 0) std::memset(s->picture, 0, pixels);
    if (f.pixel_kind) ck::apply_codes(s->data + f.pixels, f.pixel_bytes, s->picture, pixels);
    show(clip);
    // Showing frame 0 restarts both the clock and the sound, which keeps them together on every
    // loop.
    if (clip->frame == 0) {
        s->start_tick = g_ticks.load(std::memory_order_relaxed);
        s->started = true;
        s->wrapped = false;
        start_sound(s);
    }
    return CK_OK;
}

int ck_next_frame(CkClip* clip) {
    if (!valid(clip)) return fail(CK_ERR_BAD_ARG, "no clip");
    const int next = clip->frame + 1;
    // Moves on without drawing. The flag makes ck_wait() time frame 0 as the frame after the last,
    // so the last one stays up for its full time.
    if (next >= clip->frame_count) {
        clip->state->wrapped = true;
        locate(clip, 0);
    } else {
        locate(clip, next);
    }
    return CK_OK;
}

int ck_wait(CkClip* clip) {
    if (!valid(clip) || !clip->state->started || !timer_running()) return 0;
    const CkState* s = clip->state;
    const uint64_t frame = s->wrapped ? static_cast<uint64_t>(clip->frame_count) : static_cast<uint64_t>(clip->frame);
    // Counted from frame 0 each time, so rounding does not add up. At 90 ticks a second and 1500
    // hundredths, frame 30 is due at 30 * 90 * 100 / 1500 = 180 ticks; a 150-frame clip that has
    // wrapped waits for tick 900.
    const uint64_t due = frame * static_cast<uint64_t>(g_timer_rate) * 100u / static_cast<uint64_t>(s->frame_rate);
    // Unsigned subtraction holds across a wrap: from 0xFFFFFFF0 to 0x10 is 32 ticks.
    const uint32_t elapsed = g_ticks.load(std::memory_order_relaxed) - s->start_tick;
    return elapsed < due ? 1 : 0;
}

int ck_close(CkClip* clip) {
    if (!valid(clip)) return fail(CK_ERR_BAD_ARG, "no clip");
    // The voices were started on the tracks, so they must stop before free_state() releases those.
    // The timer keeps running for other clips.
    stop_sound(clip->state);
    free_state(clip->state);
    clip->~CkClip();
    give(clip);
    return CK_OK;
}

// One byte a pixel, clip->width bytes a row. The buffer belongs to the kit, is rewritten by
// ck_do_frame() and ends with ck_close().
const uint8_t* ck_picture(const CkClip* clip) { return valid(clip) ? clip->state->picture : nullptr; }
