// Widget kinds II: the text well, the slider, the toggle button, the
// four-state button and the timed scroller.
#include "2d_world/ui_draw.h"
#include "2d_world/wgt.h"
#include "2d_world/wgt_args.h"
#include "devices/kbd.h"
#include "devices/snd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Inside for the four-state button: both edges included.
bool inside_closed(const Widget* w, int32_t a) {
    return ui_point_in(ui_point_x(a), ui_point_y(a), 0, 0, w->w, w->h);
}

}  // namespace

// ---- TEXTBOX2 ------------------------------------------------------------------------

namespace {

// The cast is unchecked, so the widget must be of this kind; the slider's helper below works the
// same way.
WgtTextBox2* well_of(Widget* w) { return static_cast<WgtTextBox2*>(w->kind_data); }

// Works out the layout afresh on each draw, as the text's length moves it, and stores the text's
// place and the box width in the record.
void well_draw(Screen* screen, Widget* widget) {
    WgtTextBox2* b = well_of(widget);
    ui_fill_widget(screen, widget, 0);
    const ResFont* f = ui_open_font(b->font);
    if (!f) return;
    // The second background shows while the pointer is over the well, or after UI_MSG_ALT_IMAGE
    // has set main_image to 0.
    const char* background = (b->hover == 1 || b->main_image == 0) ? b->background2 : b->background;
    ui_draw_bitmap(screen, widget, background, 0, 0, nullptr, 0);
    const int w = widget->w, h = widget->h, n = static_cast<int>(std::strlen(b->text));
    const int gw = f->glyph_width, gh = f->glyph_height;
    // A and B are the size of an inner box, C and D its place as a share of the space left over, E
    // and F the text's place within it. With w = 200, box_w and box_x 0.5, A is 100 and C is 50; a
    // text 40 wide with align_x 0.5 gives E = 30 and so text_x = 80.
    const int A = wgt_near(w * static_cast<double>(b->box_w));
    const int B = wgt_near(h * static_cast<double>(b->box_h));
    const int C = wgt_near((w - A) * static_cast<double>(b->box_x));
    const int D = wgt_near((h - B) * static_cast<double>(b->box_y));
    // A text wider than the box makes this negative: 120 in a box of 100 with align_x 0.5 gives
    // -10, so the text sticks out equally on both sides.
    const int E = wgt_near((A - n * gw) * static_cast<double>(b->align_x));
    const int F = wgt_near((B - gh) * static_cast<double>(b->align_y));
    // The sums are clamped before they are narrowed, as they may be beyond what int16_t holds.
    b->text_x = static_cast<int16_t>(std::clamp(C + E, -32768, 32767));
    b->text_y = static_cast<int16_t>(std::clamp(D + F, -32768, 32767));
    b->box_width = static_cast<int16_t>(std::clamp(A, -32768, 32767));
    ui_draw_text(screen, widget, f, b->text, b->text_x, b->text_y);
    // The cursor, after every draw (frame 0 while the well has no focus).
    if (b->frame_count > 0 && n * gw < A && b->frame < b->frame_count) {
        // Half a glyph after the text: 3 characters of 8 pixels end at 24, and 3.5 * 8 + 0.5 cuts
        // to 28.
        const int x = b->text_x + static_cast<int>((n + 0.5) * gw + 0.5);
        ui_draw_bitmap(screen, widget, b->frames[b->frame], x, b->text_y, nullptr, 0);
    }
    res_release(b->font);
}

// Changes the text for one key; the caller asks for the redraw. The font is needed for the glyph
// width, so without it no key is taken.
void well_key(Widget* widget, const KeyName* key) {
    WgtTextBox2* b = well_of(widget);
    const ResFont* f = ui_open_font(b->font);
    if (!f || !key) {
        // The font may be open when the key is null, and must then be given back before leaving.
        if (f) res_release(b->font);
        return;
    }
    const size_t n = std::strlen(b->text);
    // These two key indexes delete, and are tested first, so a delete works whether or not the key
    // is printable and however long the text is.
    if (key->index == 104 || key->index == 14) {
        // An empty text has nothing to take away, and n - 1 would wrap.
        if (n) b->text[n - 1] = '\0';
    } else if (key->printable && key->name && static_cast<int>(n) * f->glyph_width < widget->w &&
               n + 1 < sizeof b->text) {
        // The text grows until it is as wide as the widget: with 8-pixel glyphs and a width of 64,
        // the eighth character is taken at 56 and the ninth refused at 64. The buffer must also
        // have room for the character and its terminator.
        b->text[n] = key->name[0];
        b->text[n + 1] = '\0';
    }
    res_release(b->font);
}

}  // namespace

int wgt_build_textbox2(Widget* widget, int16_t argc, char** argv) {
    WgtArgs args{argc, argv};
    WgtTextBox2* b = well_of(widget);
    args.name(b->background, UI_RES_NAME_CHARS, 0);
    args.name(b->background2, UI_RES_NAME_CHARS, 1);
    args.name(b->font, UI_RES_NAME_CHARS, 2);
    b->align_x = args.real(3);
    b->align_y = args.real(4);
    b->box_w = args.real(5);
    b->box_h = args.real(6);
    b->box_x = args.real(7);
    b->box_y = args.real(8);
    b->period = args.real(9);
    // The count is held to the size of the frames array, and the names follow from 11: a count of
    // 3 needs at least 14 arguments, or the line is marked bad.
    b->frame_count = static_cast<int16_t>(args.count(10, WGT_MAX_FRAMES, 11));
    // Stops at the first failure, so a line shorter than its count is not read any further.
    for (int i = 0; args.ok && i < b->frame_count; ++i) args.name(b->frames[i], UI_RES_NAME_CHARS, 11 + i);
    // Marks that no timer has been added yet; a press stores the real id.
    b->timer_id = -1;
    return args.ok;
}

// A press gives the well the focus and starts the cursor's timer; losing the focus ends both.
// Keys, moves and text messages change the record and ask for a redraw.
uint8_t wgt_textbox2_proc(Screen* screen, Widget* widget, uint8_t code, int32_t, void* p) {
    WgtTextBox2* b = well_of(widget);
    switch (code) {
    case UI_MSG_CREATE:
        b->text[0] = '\0';
        b->hover = 0;
        b->frame = 0;
        // Starts on the main background; the image messages switch it later.
        b->main_image = 1;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DRAW: well_draw(screen, widget); break;
    case UI_MSG_MOUSE_DOWN:
        ui_set_focus(screen, widget);
        b->stopped = 0;
        b->timer_id = ui_timer_add(screen, widget, b->period);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_MOUSE_MOVE:
        // Moves come in numbers, so just the first after entering the well asks for a redraw.
        if (b->hover == 0) {
            b->hover = 1;
            ui_invalidate(screen, widget);
        }
        break;
    case UI_MSG_MOUSE_LEAVE:
        b->hover = 0;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_KEY:
        well_key(widget, static_cast<const KeyName*>(p));
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_FOCUS_LOST:
        ui_timer_remove(screen, widget, b->timer_id);
        b->stopped = 1;
        // Back to frame 0, since the draw shows a frame even without the focus.
        b->frame = 0;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_TIMER:
        // Keeps a tick that comes after the focus was lost from moving the cursor off frame 0.
        if (b->stopped) break;
        // A well without frames must not divide by its count.
        b->frame = static_cast<int16_t>(b->frame_count > 0 ? (b->frame + 1) % b->frame_count : 0);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_SET_TEXT:
        // A null p empties the text, since the copy takes null as an empty string.
        wgt_copy_text(b->text, UI_TEXT_CHARS, static_cast<const char*>(p));
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_GET_TEXT:
        // Copies the whole field whatever the text's length, so the caller's buffer must hold
        // UI_TEXT_CHARS bytes.
        if (p) std::memcpy(p, b->text, UI_TEXT_CHARS);
        break;
    case UI_MSG_ENABLE:
    case UI_MSG_DISABLE: wgt_set_enabled(screen, widget, code); break;
    case UI_MSG_ALT_IMAGE:
    case UI_MSG_MAIN_IMAGE:
        // One flag serves both messages: 1 for the main image, 0 for the alternative.
        b->main_image = code == UI_MSG_MAIN_IMAGE;
        ui_invalidate(screen, widget);
        break;
    default: break;
    }
    return UI_GO_ON;
}

// ---- SLIDER --------------------------------------------------------------------------

namespace {

WgtSlider* slider_of(Widget* w) { return static_cast<WgtSlider*>(w->kind_data); }

// Where the track lies and how far the knob travels along it.
struct SliderGeometry {
    // The track's corner, then the knob's range in pixels along each axis; callers use the axis
    // the slider runs on.
    int tx, ty, travel_x, travel_y;
};

// Shared by the draw and by wgt_slider_value_at, so the knob's picture and the value under the
// pointer follow the same figures.
SliderGeometry slider_geometry(const WgtSlider* s, const Widget* widget, const ResImage* track,
                               const ResImage* knob) {
    SliderGeometry g{};
    // Centres the track; one larger than the widget starts at 0 and not at a negative place.
    g.tx = std::max(0, wgt_near((widget->w - track->width) * 0.5));
    g.ty = std::max(0, wgt_near((widget->h - track->height) * 0.5));
    // The part of a large track beyond the widget gives the knob no travel.
    const int tw = std::min<int>(track->width, widget->w), th = std::min<int>(track->height, widget->h);
    // overhang is the share of the knob that may stand out past each end of the track. For a track
    // of 100 and a knob of 20, an overhang of 0.25 gives scale 0.5 and a travel of 90; an overhang
    // of 0 gives 80.
    const double scale = (0.5 - s->overhang) * 2.0;
    g.travel_x = wgt_near(tw - scale * knob->width);
    g.travel_y = wgt_near(th - scale * knob->height);
    return g;
}

void slider_draw(Screen* screen, Widget* widget) {
    WgtSlider* s = slider_of(widget);
    // The name is kept because the release at the end must use the one that was opened.
    const char* track_name = s->hover == 1 ? s->track_hover : s->track;
    ui_fill_widget(screen, widget, 0);
    const ResImage* track = ui_open_image(track_name);
    const ResImage* knob = ui_open_image(s->knob);
    if (track && knob) {
        const SliderGeometry g = slider_geometry(s, widget, track, knob);
        const float range = s->maximum - s->minimum;
        // An empty range would divide by zero; the knob then sits at the start.
        const double f = range != 0.0f ? (s->value - s->minimum) / range : 0.0;
        int kx, ky;
        if (s->horizontal) {
            // With overhang 0.25, knob 20 and travel 90, the knob's left edge goes from tx - 5 to
            // tx + 85, so it stands out 5 pixels at both ends. Across the track it is simply
            // centred.
            kx = g.tx + wgt_near(f * g.travel_x - s->overhang * knob->width);
            ky = wgt_near((widget->h - knob->height) * 0.5);
        } else {
            kx = wgt_near((widget->w - knob->width) * 0.5);
            ky = g.ty + wgt_near(f * g.travel_y - s->overhang * knob->height);
        }
        ui_draw_image(screen, widget, track, g.tx, g.ty, nullptr, 1);
        ui_draw_image(screen, widget, knob, kx, ky, nullptr, 1);
    } else if (track) {
        // Without the knob's image the track is still shown, centred as in slider_geometry.
        ui_draw_image(screen, widget, track, std::max(0, wgt_near((widget->w - track->width) * 0.5)),
                      std::max(0, wgt_near((widget->h - track->height) * 0.5)), nullptr, 1);
    }
    // Each image is tested by itself, since one may have opened when the other did not.
    if (track) res_release(track_name);
    if (knob) res_release(s->knob);
}

}  // namespace

// The inverse of the knob placement in slider_draw: turns a point in the widget into a value
// between minimum and maximum.
float wgt_slider_value_at(const WgtSlider* s, const Widget* widget, int x, int y) {
    // The hover track is the one measured, which is also the one drawn once a move has set hover.
    const ResImage* track = ui_open_image(s->track_hover);
    const ResImage* knob = ui_open_image(s->knob);
    // This is the result when either image cannot be opened.
    float value = 0.0f;
    if (track && knob) {
        const SliderGeometry g = slider_geometry(s, widget, track, knob);
        const int along = s->horizontal ? x : y;
        const int start = s->horizontal ? g.tx : g.ty;
        const int travel = s->horizontal ? g.travel_x : g.travel_y;
        const int size = s->horizontal ? knob->width : knob->height;
        // A knob with no room to travel stays at the minimum.
        if (travel <= 0) {
            value = s->minimum;
        } else {
            // Takes the pointer as the knob's centre. With knob 20, overhang 0.25, start 0 and
            // travel 90, x = 50 gives pos = 45, half the range, and the draw puts the knob at 40
            // to 60. Points past the ends clamp to them; the branch above has made sure travel is
            // positive, as the clamp and the division need.
            const int pos = std::clamp(along + static_cast<int>(size * (s->overhang - 0.5)), start, start + travel);
            value = s->minimum + static_cast<float>(pos - start) / static_cast<float>(travel) * (s->maximum - s->minimum);
        }
    }
    if (track) res_release(s->track_hover);
    if (knob) res_release(s->knob);
    return value;
}

int wgt_build_slider(Widget* widget, int16_t argc, char** argv) {
    WgtArgs args{argc, argv};
    WgtSlider* s = slider_of(widget);
    // Any word but VERTICAL means horizontal; a missing one does too, but marks the line bad.
    s->horizontal = std::strcmp(args.at(0), "VERTICAL") != 0;
    s->overhang = args.real(1);
    s->minimum = args.real(2);
    s->maximum = args.real(3);
    s->value = args.real(4);
    args.name(s->track_hover, UI_RES_NAME_CHARS, 5);
    args.name(s->track, UI_RES_NAME_CHARS, 6);
    args.name(s->knob, UI_RES_NAME_CHARS, 7);
    return args.ok;
}

// dragging lasts from press to release, and while it is set the value follows the pointer. Others
// read and set the value through the GET_VALUE and SET_VALUE messages.
uint8_t wgt_slider_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p) {
    WgtSlider* s = slider_of(widget);
    switch (code) {
    case UI_MSG_CREATE:
        s->dragging = 0;
        s->hover = 0;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DRAW: slider_draw(screen, widget); break;
    case UI_MSG_MOUSE_DOWN:
        ui_capture(screen, widget);
        s->dragging = 1;
        // The value jumps to the pressed point at once, without waiting for a move.
        s->value = wgt_slider_value_at(s, widget, ui_point_x(a), ui_point_y(a));
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_MOUSE_MOVE:
        // Tested apart from hover, as a move may both drag the knob and be the first over the
        // widget.
        if (s->dragging) {
            s->value = wgt_slider_value_at(s, widget, ui_point_x(a), ui_point_y(a));
            ui_invalidate(screen, widget);
        }
        if (s->hover == 0) {
            s->hover = 1;
            ui_invalidate(screen, widget);
        }
        break;
    case UI_MSG_MOUSE_UP:
        // A release without a drag begun here leaves the capture alone.
        if (ui_has_capture(screen, widget) && s->dragging) {
            ui_release(screen, widget);
            s->dragging = 0;
        }
        break;
    case UI_MSG_MOUSE_LEAVE:
        s->hover = 0;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_ENABLE:
    case UI_MSG_DISABLE: wgt_set_enabled(screen, widget, code); break;
    case UI_MSG_GET_VALUE:
        // p must point to a float; null is passed over.
        if (p) *static_cast<float*>(p) = s->value;
        break;
    case UI_MSG_SET_VALUE:
        if (!p) break;
        s->value = *static_cast<const float*>(p);
        // A NaN would pass through both limits below, since its comparisons are false. An infinity
        // goes to the minimum here too, whatever its sign.
        if (!std::isfinite(s->value)) s->value = s->minimum;
        // Applied in this order the result stays defined even if the limits are swapped: with
        // minimum 10 and maximum 0, a 5 becomes 10 and then 0, where std::clamp needs ordered
        // bounds.
        s->value = std::max(s->value, s->minimum);
        s->value = std::min(s->value, s->maximum);
        ui_invalidate(screen, widget);
        break;
    default: break;
    }
    return UI_GO_ON;
}

// ---- TOGGLE_BUTTON -------------------------------------------------------------------

int wgt_build_toggle(Widget* widget, int16_t argc, char** argv) {
    WgtArgs args{argc, argv};
    auto* t = static_cast<WgtToggle*>(widget->kind_data);
    // The order is up, down, then the hover image of each; the captions follow the font in the
    // same order of up and down.
    args.name(t->up, UI_RES_NAME_CHARS, 0);
    args.name(t->down, UI_RES_NAME_CHARS, 1);
    args.name(t->up_hover, UI_RES_NAME_CHARS, 2);
    args.name(t->down_hover, UI_RES_NAME_CHARS, 3);
    args.name(t->font, UI_RES_NAME_CHARS, 4);
    args.name(t->up_caption, WGT_CAPTION_CHARS, 5);
    args.name(t->down_caption, WGT_CAPTION_CHARS, 6);
    // Read for the down caption only; the up caption is drawn with no offset.
    t->down_x = args.i16(7);
    t->down_y = args.i16(8);
    return args.ok;
}

// The button changes over on the press, and the release just gives the capture back, so where the
// pointer is let go does not matter.
uint8_t wgt_toggle_proc(Screen* screen, Widget* widget, uint8_t code, int32_t, void*) {
    auto* t = static_cast<WgtToggle*>(widget->kind_data);
    switch (code) {
    case UI_MSG_CREATE:
        t->state = 0;
        t->hover = 0;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DRAW: {
        const bool down = t->state == 1, hover = t->hover == 1;
        // Two flags choose among four images: down or up first, then whether the pointer is over
        // the button.
        const char* image = down ? (hover ? t->down_hover : t->down) : (hover ? t->up_hover : t->up);
        if (down)
            wgt_draw_captioned(screen, widget, image, t->font, t->down_caption, t->down_x, t->down_y);
        else
            wgt_draw_captioned(screen, widget, image, t->font, t->up_caption, 0, 0);
        break;
    }
    case UI_MSG_MOUSE_DOWN:
        ui_capture(screen, widget);
        snd_play("OPTION_BUTTON");
        // Any state but 0 goes back to 0, so the value stays 0 or 1.
        t->state = t->state ? 0 : 1;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_MOUSE_MOVE:
        // Later moves over the button need no redraw, as the image is the same.
        if (t->hover == 0) {
            t->hover = 1;
            ui_invalidate(screen, widget);
        }
        break;
    case UI_MSG_MOUSE_UP: ui_release(screen, widget); break;
    case UI_MSG_MOUSE_LEAVE:
        t->hover = 0;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_ENABLE:
    case UI_MSG_DISABLE: wgt_set_enabled(screen, widget, code); break;
    default: break;
    }
    return UI_GO_ON;
}

// Sets the state without the sound a press makes. Note the sense: a nonzero up stores 0, the up
// state. Null or a widget of another kind gives false.
bool wgt_toggle_set_up(Screen* screen, Widget* widget, int up) {
    if (!widget || widget->kind != WGT_TOGGLE_BUTTON) return false;
    static_cast<WgtToggle*>(widget->kind_data)->state = up ? 0 : 1;
    ui_invalidate(screen, widget);
    return true;
}

// ---- CLICKBUTTON4 --------------------------------------------------------------------

int wgt_build_clickbutton4(Widget* widget, int16_t argc, char** argv) {
    WgtArgs args{argc, argv};
    auto* b = static_cast<WgtClickButton4*>(widget->kind_data);
    // The four image names come in the order of the states 0 to 3.
    args.name(b->normal, UI_RES_NAME_CHARS, 0);
    args.name(b->highlighted, UI_RES_NAME_CHARS, 1);
    args.name(b->pressed_out, UI_RES_NAME_CHARS, 2);
    args.name(b->pressed_in, UI_RES_NAME_CHARS, 3);
    args.name(b->font, UI_RES_NAME_CHARS, 4);
    args.name(b->caption, WGT_CAPTION_CHARS, 5);
    // The caption's shift while the button is pressed.
    b->pressed_x = args.i16(6);
    b->pressed_y = args.i16(7);
    return args.ok;
}

// state counts 0 at rest, 1 highlighted, 2 pressed with the pointer outside and 3 pressed with it
// inside.
uint8_t wgt_clickbutton4_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p) {
    // Lets through the codes up to UI_MSG_DISABLE and the text message, so it depends on the
    // numeric order of the codes: a case added below for a higher code must be let through here
    // too.
    if (code > UI_MSG_DISABLE && code != UI_MSG_SET_TEXT) return UI_GO_ON;
    auto* b = static_cast<WgtClickButton4*>(widget->kind_data);
    // Worked out for all the codes let through, but it has a meaning just for the mouse messages
    // that use it, where a holds a point.
    const bool in = inside_closed(widget, a);
    switch (code) {
    case UI_MSG_CREATE:
        b->state = 0;
        ui_fill_widget(screen, widget, 0);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DRAW: {
        // Indexed by state, so the order here must match the state numbers; the mask keeps the
        // index within the four.
        const char* images[4] = {b->normal, b->highlighted, b->pressed_out, b->pressed_in};
        const bool pressed = b->state >= 2;
        wgt_draw_captioned(screen, widget, images[b->state & 3], b->font, b->caption,
                           pressed ? b->pressed_x : 0, pressed ? b->pressed_y : 0);
        break;
    }
    case UI_MSG_MOUSE_DOWN:
        ui_capture(screen, widget);
        // The sound belongs to a visible change: when both names are the same, the press shows no
        // new image and stays silent.
        if (std::strcmp(b->highlighted, b->pressed_in) != 0) snd_play("IN_BUTTON");
        b->state = in ? 3 : 2;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_MOUSE_MOVE:
        if (in) {
            // Sounds on the step from rest to highlighted, so once on entering and not on further
            // moves.
            if (b->state == 0 && std::strcmp(b->normal, b->highlighted) != 0) snd_play("HIGHLT_BUTTON");
            // A move keeps the pressed or unpressed half and changes just inside or outside: from
            // 2 the pointer coming in gives 3, from 0 it gives 1.
            b->state = b->state <= 1 ? 1 : 3;
        } else {
            b->state = b->state <= 1 ? 0 : 2;
        }
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_MOUSE_UP:
        ui_release(screen, widget);
        ui_invalidate(screen, widget);
        if (std::strcmp(b->pressed_in, b->highlighted) != 0) snd_play("OUT_BUTTON");
        if (in) {
            // Set before the dispatch, so the handler finds the button highlighted and no longer
            // pressed, and nothing here touches the record afterwards.
            b->state = 1;
            return ui_dispatch(screen, widget, UI_MSG_ACTIVATE, a, p);
        }
        // Let go outside: back to rest without activating.
        b->state = 0;
        break;
    case UI_MSG_MOUSE_LEAVE:
        // Leaving drops a press too, so a pointer that comes back in finds the button unpressed.
        b->state = 0;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_SET_TEXT:
        // Null keeps the old caption; a longer one is cut to the field.
        if (p) wgt_copy_text(b->caption, WGT_CAPTION_CHARS, static_cast<const char*>(p));
        break;
    case UI_MSG_ENABLE:
    case UI_MSG_DISABLE:
        wgt_set_enabled(screen, widget, code);
        // A button that changes over while highlighted or pressed starts again from rest.
        b->state = 0;
        break;
    default: break;
    }
    return UI_GO_ON;
}

// ---- TIMED_SCROLLER ------------------------------------------------------------------

int wgt_build_timed_scroller(Widget* widget, int16_t argc, char** argv) {
    WgtArgs args{argc, argv};
    auto* s = static_cast<WgtTimedScroller*>(widget->kind_data);
    args.name(s->rest, UI_RES_NAME_CHARS, 0);
    args.name(s->inside_image, UI_RES_NAME_CHARS, 1);
    args.name(s->pressed_out, UI_RES_NAME_CHARS, 2);
    args.name(s->pressed_in, UI_RES_NAME_CHARS, 3);
    s->value_a = args.real(4);
    s->value_b = args.real(5);
    return args.ok;
}

// pressed and inside choose the image; held is set and cleared with the capture.
uint8_t wgt_timed_scroller_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void*) {
    auto* s = static_cast<WgtTimedScroller*>(widget->kind_data);
    switch (code) {
    case UI_MSG_CREATE:
        s->inside = s->pressed = s->held = 0;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_MOUSE_DOWN:
        s->pressed = 1;
        // The scroller message goes out under the widget's own name as soon as it is pressed,
        // before the capture is taken and held is set.
        ui_send_by_name(screen, widget->name, UI_MSG_SCROLLER, 0, nullptr);
        if (wgt_inside(widget, a)) s->inside = 1;
        ui_invalidate(screen, widget);
        s->held = 1;
        ui_capture(screen, widget);
        break;
    case UI_MSG_MOUSE_MOVE: {
        const int now_inside = wgt_inside(widget, a) ? 1 : 0;
        // Compared before the new value is stored, so that only crossing the edge asks for a
        // redraw.
        if (now_inside != s->inside) ui_invalidate(screen, widget);
        s->inside = now_inside;
        break;
    }
    case UI_MSG_MOUSE_UP:
        s->pressed = 0;
        // A release outside leaves inside as the last move set it.
        if (wgt_inside(widget, a)) s->inside = 1;
        ui_invalidate(screen, widget);
        s->held = 0;
        ui_release(screen, widget);
        break;
    case UI_MSG_MOUSE_LEAVE:
        s->inside = 0;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DRAW:
    // A timer message paints at once by the same path as a draw.
    case UI_MSG_TIMER: {
        // The press is looked at first, then the pointer's place: pressed and outside gives
        // pressed_out, unpressed and inside gives inside_image.
        const char* image = s->pressed ? (s->inside ? s->pressed_in : s->pressed_out)
                                       : (s->inside ? s->inside_image : s->rest);
        ui_draw_bitmap(screen, widget, image, 0, 0, nullptr, 0);
        break;
    }
    default: break;
    }
    return UI_GO_ON;
}
