// A match on the sample game's one-sphere arena played through the cycles'
// own controls: the local cycle drives straight ahead along the equator,
// catches the ball at the faceoff with its magnet, shoots it into team 1's
// goal and goes round for the next, until the goal limit decides; the other
// cycles stand idle.
#include "sample_match_fixture.h"

#include "3d_world/render.h"
#include "devices/vid.h"
#include "platform/kit3d/kit_internal.h"
#include "platform/pc/screen.h"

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
    // width of the goal's mouth, and not lost against it.
    const Goal* goal = world->goals[0];
    const float ring = extent(goal->clump).size(0);
    const float score = extent(goal->score_clump).size(0) * 10.0f;
    EXPECT_NEAR(ring, 64.0f, 1.0f);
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

// The world's palette as a level sets it up (render start-up's black and
// white, then the world's ramps), handed to the kit.
void set_up_world_palette(World3D* world) {
    color_game_palette(palette);
    palette_first = 0;
    palette_count = PALETTE_ENTRIES;
    palette[0] = {0, 0, 0, 0};
    palette[1] = {255, 255, 255, 0};
    world_setup_colors(world);
    vid_push_palette();
}

// The palette ramp (its index in the world's ramp records) an entry lies in,
// or -1.
int ramp_of(int entry) {
    for (int r = 0; r < WORLD_MAX_RAMPS && world_color_ramps[r].count > 0; ++r)
        if (entry >= world_color_ramps[r].first && entry < world_color_ramps[r].first + world_color_ramps[r].count)
            return r;
    return -1;
}

// A cycle drawn alone under the world's first light, seen from behind and
// above as its rider sees it; the picture goes to the build folder for a
// person to look at. The count of its pixels in each palette ramp.
std::vector<int> pixels_by_ramp(Player* cycle, const std::string& name) {
    Scene* scene = rw_scene_create();
    Light* light = rw_light_create(RW_LIGHT_DIRECTIONAL, -0.4f, -1.0f, 0.3f, 0.7f);
    rw_scene_add_light(scene, light);
    rw_scene_add_clump(scene, cycle->obj.clump);
    Camera* camera = rw_camera_create(320, 200, nullptr);
    const WorldObject& o = cycle->obj;
    const Vec3 eye = (o.position + o.up * 12.0 - o.forward * 30.0) * 0.1;
    const Vec3 at = o.position * 0.1 - eye;
    rw_camera_set_position(camera, static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z));
    rw_camera_set_look_at(camera, static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
    rw_camera_set_look_up(camera, static_cast<float>(o.up.x), static_cast<float>(o.up.y), static_cast<float>(o.up.z));
    rw_camera_set_background(camera, 0.0f, 0.0f, 0.0f);
    rw_camera_begin_update(camera, 0);
    rw_camera_clear(camera);
    rw_scene_render(scene);
    rw_camera_end_update(camera);
    Raster* raster = rw_camera_get_raster(camera);
    const uint8_t* pixels = rw_raster_lock(raster);
    const int stride = rw_raster_stride(raster);
    std::vector<int> counts(WORLD_MAX_RAMPS, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int r = ramp_of(pixels[y * stride + x]);
            if (pixels[y * stride + x] != pixels[0] && r >= 0) ++counts[static_cast<size_t>(r)];
        }
    const std::string folder = std::string(VARNO_BINARY_DIR) + "/arena-views";
    std::filesystem::create_directories(folder);
    host_write_image(folder + "/" + name + ".png", HostScreen{pixels, 320, 200, stride, pc_screen_dac()});
    rw_camera_destroy(camera);
    rw_scene_remove_clump(cycle->obj.clump);
    rw_scene_destroy(scene);
    rw_light_destroy(light);
    return counts;
}

// Each team's cycles are drawn in the team's own palette ramp (the ramps
// after the background's follow the world's teams in order), and never in
// the other team's: team-mates and opponents are told apart at a glance.
TEST_F(SampleMatch, EachTeamsCyclesAreDrawnInItsOwnPaletteRamp) {
    player_update_matrices(world);
    set_up_world_palette(world);
    const std::vector<int> ember = pixels_by_ramp(slots[0][0], "cycle-team0");
    const std::vector<int> moss = pixels_by_ramp(slots[1][0], "cycle-team1");
    constexpr size_t kTeam0 = 1, kTeam1 = 2;  // ramp 0 is the background's
    int drawn = 0;
    for (int n : ember) drawn += n;
    EXPECT_GT(drawn, 800);
    // The body is the greater part of a cycle; the canopy, fins and lights
    // are grey and the magnet's plate green.
    EXPECT_GT(ember[kTeam0], drawn / 3);
    EXPECT_EQ(ember[kTeam1], 0);
    EXPECT_GT(moss[kTeam1], drawn / 3);
    EXPECT_EQ(moss[kTeam0], 0);
    // The teams' colours are those of their scripts, on ramps of their own.
    EXPECT_NE(world_color_ramps[kTeam0].first, world_color_ramps[kTeam1].first);
    EXPECT_FLOAT_EQ(teams[0].colour[1], 0.55f);
    palette_first = palette_count = 0;
    world_color_ramps[0] = ColorRamp{};
}

}  // namespace
