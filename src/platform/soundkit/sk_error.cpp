// The kit's error texts.
#include "platform/soundkit/soundkit.h"

// Turns a result code of the kit into a fixed English text by a plain switch; the texts are string
// literals, so callers must neither free nor change them, and a code without a case gives "unknown
// error" rather than null.
const char* sk_error_text(int code) {
    switch (code) {
    case SK_OK: return "no error";
    case SK_ERR_NOT_STARTED: return "the system is not started";
    case SK_ERR_BAD_ARG: return "bad argument";
    case SK_ERR_FULL: return "no free slot";
    case SK_ERR_ALREADY: return "already started";
    case SK_ERR_NO_DRIVER: return "no driver of that id";
    case SK_ERR_NO_OUTPUT: return "the audio output cannot be opened";
    case SK_ERR_NO_SYNTH: return "no MIDI synthesizer in this build (FluidSynth was not found)";
    case SK_ERR_NO_SOUNDFONT: return "the SoundFont cannot be read";
    case SK_ERR_BAD_SONG: return "not a song of the kit's format";
    case SK_ERR_BAD_SAMPLE: return "sample bytes of an unknown format";
    case SK_ERR_BAD_HANDLE: return "no such handle";
    default: return "unknown error";
    }
}
