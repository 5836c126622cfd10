// A match on the sample game's one-sphere arena played through the cycles'
// own controls: the local cycle drives straight ahead along the equator,
// catches the ball at the faceoff with its magnet, shoots it into team 1's
// goal and goes round for the next, until the goal limit decides; the other
// cycles stand idle.
#include "sample_match_fixture.h"

#include "platform/kit3d/kit_internal.h"

#include <algorithm>

namespace {

TEST_F(SampleMatch, DrivingStraightAheadTheLocalTeamScoresUntilTheGoalLimitDecides) {
    const Play play = drive_and_shoot();
    EXPECT_EQ(play.result, SCORE_WON) << "after " << play.frames / 30.0 << " s, goals " << play.goals;
    EXPECT_EQ(level.score.goals_against[1], 3);
    EXPECT_EQ(level.score.goals_against[0], 0);
    EXPECT_EQ(level.score.goals_scored[0], 3);
    EXPECT_EQ(level.score.winner, 0);
    EXPECT_EQ(teams[1].active, 0);
    EXPECT_EQ(world->active_teams, 1u);
    // The first goal is a few seconds' drive from the start.
    EXPECT_GT(play.first_goal_at, 0.5);
    EXPECT_LT(play.first_goal_at, 5.0);
    // The win goes into the career, as a shutout.
    score_record_career(world);
    EXPECT_EQ(g_game.game_totals.wins, 1);
    EXPECT_EQ(g_game.game_totals.shutouts, 1);
}

// Axis-aligned extent of a model's vertices (each clump's own coordinates).
struct Extent {
    RwV3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
    float size(int axis) const {
        return axis == 0 ? max.x - min.x : axis == 1 ? max.y - min.y : max.z - min.z;
    }
};
Clump* note_vertices(Clump* c, void* data) {
    Extent* e = static_cast<Extent*>(data);
    for (int i = 1; i <= rw_clump_vertex_count(c); ++i) {
        RwV3 v{};
        rw_clump_get_vertex(c, i, &v);
        e->min = {std::min(e->min.x, v.x), std::min(e->min.y, v.y), std::min(e->min.z, v.z)};
        e->max = {std::max(e->max.x, v.x), std::max(e->max.y, v.y), std::max(e->max.z, v.z)};
    }
    return c;
}
Extent extent(Clump* clump) {
    Extent e;
    rw_clump_for_all_clumps_data(clump, note_vertices, &e);
    return e;
}

// Cycles, balls and score models are placed every frame by a matrix that
// replaces the load scale (rows side, up, forward, position x 0.1), so their
// files are in kit units: a tenth of the sizes their scripts give in world
// units. Goal models keep the load scale and stand in world units.
TEST_F(SampleMatch, ModelsPlacedEveryFrameAreInKitUnits) {
    const WorldObject& cycle = local_player->obj;
    const Extent c = extent(cycle.clump);
    EXPECT_NEAR(c.size(2) * 10.0, cycle.length, 1.5);  // forward
    EXPECT_NEAR(c.size(0) * 10.0, cycle.width, 1.0);   // side
    EXPECT_LE(c.size(1) * 10.0, cycle.height_dim);     // up
    const WorldObject& ball = world->balls[0]->obj;
    const Extent b = extent(ball.clump);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(b.size(axis) * 10.0 / 2.0, ball.radius, 0.3) << axis;
    // The score model over the south pole's goal: a sign well inside the
    // goal's width, and not lost against it.
    const Goal* goal = world->goals[0];
    const float ring = extent(goal->clump).size(0);
    const float score = extent(goal->score_clump).size(0) * 10.0f;
    EXPECT_NEAR(ring, 60.0f, 1.0f);
    EXPECT_GT(score, ring / 10.0f);
    EXPECT_LT(score, ring / 2.0f);
}

// The game loads two cycles a team, placed on one spot.
class SampleMatchWithMates : public SampleMatch {
protected:
    SampleMatchWithMates() : SampleMatch(2) {}
};

TEST_F(SampleMatchWithMates, TheFirstFramePartsTeamMatesAndTheLocalCycleDrivesOff) {
    Player* me = local_player;
    Player* mate = slots[0][1];
    EXPECT_TRUE(near3(me->obj.position, mate->obj.position, 1e-9));
    // The first frame, every cycle at rest as the game's first frame is: of
    // the two overlapping team-mates the later one is moved back out of the
    // other, so the local cycle stands clear in front of its standing mate.
    EXPECT_EQ(frame(), SCORE_GO_ON);
    const Vec3 gap = mate->obj.position - me->obj.position;
    EXPECT_GT(vec3_length(gap), 0.9 * me->obj.length);
    EXPECT_LT(vec3_dot(gap, me->obj.forward), 0.0);
    // Nothing is in its way to the faceoff and the goal beyond.
    const Play play = drive_and_shoot();
    EXPECT_GT(play.goals, 0);
    EXPECT_LT(play.first_goal_at, 5.0);
}

int live_clumps() {
    int n = 0;
    for (const Clump* c = kit_clumps().head; c; c = c->list_next) ++n;
    return n;
}

TEST_F(SampleMatch, TheBallsMarkerIsMadeAnewOnEveryEntryWithoutLeaking) {
    Raster* mask = rw_raster_read("models/bmask.bmp");
    ASSERT_NE(mask, nullptr);
    Ball* ball = world->balls[0];
    ball_make_marker(world, ball);  // no mask read at start-up here: none
    EXPECT_EQ(ball->marker, nullptr);
    ball_make_marker_with(world, ball, mask);
    ASSERT_NE(ball->marker, nullptr);
    ASSERT_NE(ball->marker_texture, nullptr);
    const int clumps = live_clumps();
    for (int entry = 0; entry < 3; ++entry) ball_make_marker_with(world, ball, mask);
    EXPECT_NE(ball->marker, nullptr);
    EXPECT_EQ(live_clumps(), clumps);
    rw_raster_destroy(mask);
}

}  // namespace
