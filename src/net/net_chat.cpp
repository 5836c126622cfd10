// Chat lines: opened, typed key by key on every machine, finished, expired.
#include "net/net_chat.h"

#include "3d_world/hud_draw.h"
#include "3d_world/render.h"
#include "devices/kbd.h"
#include "net/net_game.h"
#include "net/net_packet.h"
#include "net/net_setup.h"

#include <cstdio>
#include <cstring>

namespace {

// Runs two chat lines shared by the players: a line is claimed for one player, typed into key by
// key, finished and freed again. net_chat_key either sends a key or applies it to the lines, as
// transmit says. Applying a key ends in net_chat_draw, which in turn runs net_chat_expire. A
// player_id of -1 alone marks a line as free, and the time of its last change decides when it
// expires.
constexpr double kFinishedSeconds = 3.0;
constexpr double kUnfinishedSeconds = 20.0;

void free_line(NetChatLine* line) {
    line->player_id = -1;
    line->finished = 0;
}

bool busy(const NetChatLine& line) { return line.player_id != -1; }

}  // namespace

NetChatLine* net_chat_init(NetChatLine* lines) {
    for (int i = 0; i < 2; ++i) {
        free_line(&lines[i]);
        lines[i].text[0] = '\0';
        lines[i].time = 0.0;
        lines[i].show_name = 0;
    }
    return lines;
}

void net_chat_destroy(NetChatLine*) {}

int net_chat_clear(NetChatLine* lines) {
    free_line(&lines[0]);
    free_line(&lines[1]);
    return 1;
}

// Takes the first free line. With both busy it returns 0 and leaves them as they are, so nobody's
// text is pushed out.
int net_chat_open(NetChatLine* lines, NetGame*, int id, NetChatLine** line) {
    for (int i = 0; i < 2; ++i) {
        if (busy(lines[i])) continue;
        lines[i].player_id = static_cast<int16_t>(id);
        lines[i].text[0] = '\0';
        lines[i].finished = 0;
        lines[i].show_name = 1;
        lines[i].time = net_now();
        if (line) *line = &lines[i];
        return 1;
    }
    return 0;
}

int net_chat_find(NetChatLine* lines, NetGame* net, int id, int unfinished_only, NetChatLine** line) {
    if (!net) return 0;
    for (int i = 0; i < 2; ++i) {
        // The busy test matters for an id of -1, which would otherwise match a free line.
        if (lines[i].player_id != id || !busy(lines[i])) continue;
        if (unfinished_only && lines[i].finished) continue;
        if (line) *line = &lines[i];
        return 1;
    }
    return 0;
}

int net_chat_touch(NetChatLine*, NetChatLine* line) {
    line->time = net_now();
    return 1;
}

// Returns 0 only for a suppressed duplicate, whoever owns the equal line. When both lines are busy
// the text is dropped and the result is still 1.
int net_chat_add(NetChatLine* lines, NetGame* net, const char* text, int id, int no_duplicates, int show_name) {
    if (no_duplicates)
        for (int i = 0; i < 2; ++i)
            if (busy(lines[i]) && std::strcmp(lines[i].text, text) == 0) return 0;
    NetChatLine* line = nullptr;
    if (!net_chat_open(lines, net, id, &line)) return 1;
    std::snprintf(line->text, sizeof line->text, "%s", text);
    // Finished from the start, so typed keys cannot change the line and it expires on the short
    // limit.
    line->finished = 1;
    line->show_name = show_name;
    return 1;
}

int net_chat_key(NetChatLine* lines, NetGame* net, int id, int key, int shifted, int transmit) {
    if (key < 0 || key >= KBD_TABLE_ROWS) return 0;
    if (!kbd_plain_table[key].printable && key != NET_KEY_ENTER && key != NET_KEY_BACKSPACE) return 0;
    uint8_t packet[NET_SMALL_BYTES];
    net_small_make_key(packet, net->own_id, key, shifted);
    NetChatLine* line = nullptr;
    // Only an unfinished line takes keys. After Enter the same player can therefore open the
    // second line while the first is still shown.
    if (net_chat_find(lines, net, id, 1, &line)) {
        if (transmit) {
            net_send(net, packet, sizeof packet, 1, 1);
            return 1;
        }
        const size_t length = std::strlen(line->text);
        if (key == NET_KEY_ENTER) {
            line->finished = 1;
            net_chat_touch(lines, line);
        } else if (key == NET_KEY_BACKSPACE) {
            // Backspace on an empty line does not renew the time, so it cannot keep the line from
            // expiring.
            if (length > 0) {
                line->text[length - 1] = '\0';
                net_chat_touch(lines, line);
            }
        } else if (const NetPlayerSlot* r = net_find_player(net, id, nullptr, nullptr, nullptr)) {
            // The name shares the row with the text: a 15-character name leaves room for 52 - 1 -
            // 15 = 36 typed characters.
            const size_t room = NET_CHAT_COLUMNS - 1 - std::strlen(r->name);
            const KeyName& row = shifted ? kbd_shifted_table[key] : kbd_plain_table[key];
            if (length < room && length + 1 < sizeof line->text && row.name && row.name[0]) {
                line->text[length] = row.name[0];
                line->text[length + 1] = '\0';
                net_chat_touch(lines, line);
            }
        }
    } else if (key == NET_KEY_OPEN_CHAT) {
        if (transmit) {
            net_send(net, packet, sizeof packet, 1, 1);
            return 1;
        }
        net_chat_open(lines, net, id, nullptr);
    } else {
        return 1;  // only the chat key opens a line
    }
    net_chat_draw(lines, net);
    return 1;
}

// Returns snprintf's count, the length of the uncut text, which can exceed what out holds. A
// 15-character name and 36 characters of text give 15 + 2 + 36 = 53, while a 53-byte buffer keeps
// 52.
int net_chat_line_text(NetGame* net, const NetChatLine* line, char* out, int size) {
    const NetPlayerSlot* r = net_find_player(net, line->player_id, nullptr, nullptr, nullptr);
    if (line->show_name && r)
        return std::snprintf(out, static_cast<size_t>(size), "%s: %s", r->name, line->text);
    return std::snprintf(out, static_cast<size_t>(size), "%s", line->text);
}

int net_chat_draw(NetChatLine* lines, NetGame* net) {
    hud_overlay_clear();
    for (int i = 0; i < 2; ++i) {
        if (!busy(lines[i])) continue;
        if (!net_in_arena(net)) {
            net_redraw_chat_box();
            continue;
        }
        // The overlay holds 52 columns: a full line is cut there.
        char text[NET_CHAT_COLUMNS + 1];
        net_chat_line_text(net, &lines[i], text, sizeof text);
        int team = -1;
        net_find_player(net, lines[i].player_id, &team, nullptr, nullptr);
        // Teams 0 to 2 get palette offsets 2 to 4. A player outside the teams leaves team at -1
        // and gets offset 1.
        const int colour = palette_first + (team >= 0 ? 2 + team : 1);
        hud_overlay_text_line(static_cast<uint8_t>(colour), i, text);
    }
    return net_chat_expire(lines, net);
}

int net_chat_expire(NetChatLine* lines, NetGame* net) {
    const double now = net_now();
    for (int i = 0; i < 2; ++i) {
        NetChatLine& line = lines[i];
        if (!busy(line)) continue;
        const double age = now - line.time;
        const bool gone = !net_find_player(net, line.player_id, nullptr, nullptr, nullptr);
        // Enter renews the time, so the 3 seconds count from the end of typing. An unfinished line
        // gets 20 seconds from its last change, and a line whose owner is no longer found goes at
        // once.
        if (gone || (line.finished && age > kFinishedSeconds) || (!line.finished && age > kUnfinishedSeconds)) {
            free_line(&line);
            line.text[0] = '\0';
            net_redraw_chat_box();
        }
    }
    return 1;
}
