// Matches of the sample game played by its computer players: every cycle
// driven by the sample teams' scripts, with the power source beaming.
#include "3d_world/sample_match_fixture.h"
#include "3d_world/state_hash.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// One draw of the generator: the file that drew (null for math_rand), the
// frame it came in and the value.
struct Draw {
    const char* file;
    int frame;
    int value;
    bool operator==(const Draw& o) const {
        return frame == o.frame && value == o.value && (file == o.file || (file && o.file && !std::strcmp(file, o.file)));
    }
};

std::vector<Draw> g_draws;
int g_frame = 0;

void note_draw(const char* file, int, int value) {
    const char* slash = file ? std::strrchr(file, '/') : nullptr;
    g_draws.push_back({slash ? slash + 1 : file, g_frame, value});
}

struct Match {
    uint8_t result = SCORE_GO_ON;
    int frames = 0;
    int against[2] = {0, 0};
    int winner = -1;
    std::vector<uint64_t> hashes;
    std::vector<Draw> draws;
};

// Every cycle a computer player, the "local" one included: the first of each
// team plays "ai_lead", the second "ai_other".
class ComputerMatch : public SampleMatch {
public:
    ComputerMatch() : SampleMatch(2, true) {}
    void TestBody() override {}
    using SampleMatch::level;
    using SampleMatch::log;
    using SampleMatch::slots;
    using SampleMatch::world;
    void start() {
        SetUp();
        for (int t = 0; t < 2; ++t)
            for (int j = 0; j < 2; ++j) std::strcpy(slots[t][j]->ai_script, j == 0 ? "ai_lead" : "ai_other");
        local_player->control = CONTROL_COMPUTER;
        math_seed_random(MATH_NET_SEED);
    }
    void stop() { TearDown(); }

    // Frames until the end test decides, at most limit; the state hash and
    // the draws of every frame.
    Match play(int limit) {
        Match m;
        g_draws.clear();
        math_watch_draws(note_draw);
        for (g_frame = 0; g_frame < limit && m.result == SCORE_GO_ON; ++g_frame) {
            m.result = frame();
            m.hashes.push_back(state_hash(world));
        }
        math_watch_draws(nullptr);
        m.frames = g_frame;
        m.draws = g_draws;
        for (int t = 0; t < 2; ++t) m.against[t] = level.score.goals_against[t];
        m.winner = level.score.winner;
        return m;
    }
};

Match play_once(int limit) {
    ComputerMatch match;
    match.start();
    Match m = match.play(limit);
    EXPECT_EQ(match.log(), "");  // every script runs
    match.stop();
    return m;
}

TEST(ComputerPlayers, ComputerPlayersAloneDecideAMatchTheSameWayEveryTime) {
    const Match one = play_once(30 * 300);
    // Decided by the goal limit: one team let in three goals.
    ASSERT_NE(one.result, SCORE_GO_ON) << "undecided after " << one.frames / 30 << " s";
    EXPECT_EQ(std::max(one.against[0], one.against[1]), 3);
    EXPECT_NE(one.winner, -1);
    EXPECT_EQ(one.against[one.winner], std::min(one.against[0], one.against[1]));
    // The same match again, bit for bit, draw for draw.
    const Match two = play_once(30 * 300);
    EXPECT_EQ(two.frames, one.frames);
    EXPECT_EQ(two.hashes, one.hashes);
    EXPECT_TRUE(two.draws == one.draws) << one.draws.size() << " draws against " << two.draws.size();
}

// The draws of a frame come in the order of the world step: first the power
// source's two chances (and the polygon of a beam that starts), then the
// computer players' statements and plans, team by team.
TEST(ComputerPlayers, EachFramesDrawsComeInTheOrderOfTheWorldStep) {
    const Match m = play_once(30 * 20);
    ASSERT_FALSE(m.draws.empty());
    int frame = -1;
    size_t first = 0;
    int ai_draws = 0;
    for (size_t i = 0; i <= m.draws.size(); ++i) {
        if (i < m.draws.size() && m.draws[i].frame == frame) continue;
        if (frame >= 0) {
            // Frame `frame` drew m.draws[first .. i).
            ASSERT_GE(i - first, 2u) << "frame " << frame;
            EXPECT_STREQ(m.draws[first].file, "power.cpp") << "frame " << frame;
            EXPECT_STREQ(m.draws[first + 1].file, "power.cpp") << "frame " << frame;
            size_t j = first + 2;
            if (j < i && m.draws[j].file && !std::strcmp(m.draws[j].file, "power.cpp")) ++j;  // a beam starts
            for (; j < i; ++j) {
                const char* file = m.draws[j].file;
                EXPECT_TRUE(!file || !std::strcmp(file, "ai_script.cpp") || !std::strcmp(file, "ai_drive.cpp"))
                    << "frame " << frame << ": " << file;
                ++ai_draws;
            }
        }
        if (i < m.draws.size()) {
            // Every frame draws: no frame is left out.
            EXPECT_EQ(m.draws[i].frame, frame + 1);
            frame = m.draws[i].frame;
            first = i;
        }
    }
    EXPECT_EQ(frame, m.frames - 1);
    EXPECT_GT(ai_draws, 0);
}

// Without a local player at all, power, the computer players and the cycles
// go on; nothing asks for the local cycle.
TEST(ComputerPlayers, AWorldWithoutALocalPlayerPlaysOn) {
    ComputerMatch match;
    match.start();
    local_player = nullptr;
    const Vec3 start = match.slots[0][0]->obj.position;
    // Every machine keeps every cycle's power within its maximum.
    match.slots[1][1]->obj.power = 5.0;
    EXPECT_EQ(player_frame_all(&match.level, match.world), 6);
    EXPECT_LE(match.slots[1][1]->obj.power, match.slots[1][1]->obj.max_power);
    for (int f = 0; f < 30 * 20; ++f) {
        power_frame(match.world);
        EXPECT_EQ(player_frame_all(&match.level, match.world), 6);
        ball_step_all(match.world);
    }
    EXPECT_GT(vec3_length(match.slots[0][0]->obj.position - start), 100.0);
    EXPECT_EQ(match.log(), "");
    match.stop();
}

}  // namespace
