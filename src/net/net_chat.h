// Chat: the two lines shared by all players of a network game. Keys travel
// one by one, so every machine builds the same lines.
#pragma once

#include <cstdint>

struct NetGame;

constexpr int NET_CHAT_TEXT = 54;
constexpr int NET_CHAT_COLUMNS = 52;  // the text overlay's width
constexpr int NET_KEY_OPEN_CHAT = 20;
constexpr int NET_KEY_ENTER = 28;
constexpr int NET_KEY_BACKSPACE = 14;

struct NetChatLine {
    int16_t player_id;  // -1 when the line is free
    int32_t finished;
    char text[NET_CHAT_TEXT];
    double time;        // game-clock seconds of the last change
    int32_t show_name;
};

NetChatLine* net_chat_init(NetChatLine* lines);
void net_chat_destroy(NetChatLine* lines);
int net_chat_clear(NetChatLine* lines);
int net_chat_open(NetChatLine* lines, NetGame* net, int id, NetChatLine** line);
int net_chat_find(NetChatLine* lines, NetGame* net, int id, int unfinished_only, NetChatLine** line);
int net_chat_touch(NetChatLine* lines, NetChatLine* line);
int net_chat_add(NetChatLine* lines, NetGame* net, const char* text, int id, int no_duplicates, int show_name);
int net_chat_key(NetChatLine* lines, NetGame* net, int id, int key, int shifted, int transmit);
int net_chat_draw(NetChatLine* lines, NetGame* net);
int net_chat_expire(NetChatLine* lines, NetGame* net);
// The text a line shows: "name: text" when it shows its owner's name.
int net_chat_line_text(NetGame* net, const NetChatLine* line, char* out, int size);
