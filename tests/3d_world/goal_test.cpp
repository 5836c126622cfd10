/*
 * Scores balls into goal 1 of a built match and checks the count of goals against, the lighting
 * and turning of the goal's score model, and the release of a ball that is out of play. The tests
 * read colour, ambient light and joint matrix back from the model itself. build() has to come
 * first, since the helpers work on the goal and ball it makes.
 */
#include "3d_world/goal.h"

#include "match_fixture.h"

#include <string>

namespace {

// The goals own their score models and matrices: world_free takes them.
class Goals : public MatchTest {
protected:
    // A score model of three parts tagged 1, 2 and 3, dark as the goal
    // command leaves them, on goal 1.
    void score_model() {
        Clump* model = rw_clump_create(0, 0);
        for (int tag = 1; tag <= 3; ++tag) {
            Clump* part = rw_clump_create(3, 1);
            // Raising the middle vertex keeps the three off one line: tag 2 gives (0, 2), (1, 3)
            // and (2, 2).
            for (int k = 0; k < 3; ++k)
                rw_clump_add_vertex(part, static_cast<RwReal>(k), static_cast<RwReal>(tag + (k == 1)), 0.0f);
            // Vertex indices count from 1.
            const int face[3] = {1, 2, 3};
            rw_polygon_set_color(rw_clump_add_polygon(part, 3, face), 0.0f, 0.0f, 0.0f);
            rw_clump_set_tag(part, tag);
            rw_clump_add_child(model, part);
        }
        goal(1)->score_clump = model;
        ASSERT_EQ(goal_setup(world, goal(1)), 0);
    }
    // Each part has a single polygon, so index 0 is the whole segment.
    Polygon* part(int tag) { return rw_clump_get_polygon(rw_clump_find_by_tag(goal(1)->score_clump, tag), 0); }
    float red(int tag) {
        RwReal rgb[3];
        rw_polygon_get_color(part(tag), rgb);
        return rgb[0];
    }
    // The same ball is scored repeatedly, so it is first freed at the goal and its in_goal mark
    // cleared.
    void score_into_goal_1() {
        free_ball(ball(), goal(1)->position);
        ball()->in_goal = 0;
        goal_score_ball(world, goal(1), ball());
    }
};

TEST_F(Goals, WithAGoalLimitOfThreeOneMoreSegmentLightsPerGoal) {
    build();
    score_model();
    const float team_red = world->teams[1]->hud_colour[0];
    score_into_goal_1();
    EXPECT_EQ(score.goals_against[1], 1);
    EXPECT_FLOAT_EQ(red(1), team_red);
    EXPECT_FLOAT_EQ(rw_polygon_get_ambient(part(1)), 0.5f);
    EXPECT_EQ(red(2), 0.0f);
    EXPECT_EQ(red(3), 0.0f);
    score_into_goal_1();
    EXPECT_FLOAT_EQ(red(2), team_red);
    EXPECT_EQ(red(3), 0.0f);
}

TEST_F(Goals, WithAnotherLimitAllSegmentsBrightenWithTheShareOfTheTopScore) {
    build();
    world->goal_limit = 5;
    score_model();
    score_into_goal_1();
    score_into_goal_1();
    for (int tag = 1; tag <= 3; ++tag) {
        EXPECT_FLOAT_EQ(red(tag), world->teams[1]->hud_colour[0]) << tag;
        // Two goals of five at a full ambient of 0.5: 2 / 5 x 0.5 = 0.2 on all three segments.
        EXPECT_FLOAT_EQ(rw_polygon_get_ambient(part(tag)), 2.0f / 5.0f * 0.5f) << tag;
    }
    // A time game's top score is the most goals against an active team.
    world->goal_limit = 0;
    // Goal 1's two goals are now the top score themselves, so the share is 2 / 2 and the ambient
    // the full 0.5.
    goal_show_scores(world);
    EXPECT_FLOAT_EQ(rw_polygon_get_ambient(part(3)), 0.5f);
}

TEST_F(Goals, TheScoreModelTurnsHalfATurnPerSecond) {
    build();
    score_model();
    world->dt = 0.5;
    // Half a second is 90 degrees about the y axis: element (0, 0) falls to cos 90 = 0 and (1, 1)
    // stays 1. The next call adds to the joint, reaching 180 degrees and cos 180 = -1.
    goal_spin_all(world);
    Matrix* joint = rw_matrix_create();
    rw_clump_get_joint_matrix(goal(1)->score_clump, joint);
    EXPECT_NEAR(rw_matrix_get_element(joint, 0, 0), 0.0f, 2e-3f);
    EXPECT_NEAR(rw_matrix_get_element(joint, 0, 2), -1.0f, 2e-3f);
    EXPECT_FLOAT_EQ(rw_matrix_get_element(joint, 1, 1), 1.0f);
    goal_spin_all(world);
    rw_clump_get_joint_matrix(goal(1)->score_clump, joint);
    EXPECT_NEAR(rw_matrix_get_element(joint, 0, 0), -1.0f, 2e-3f);
    rw_matrix_destroy(joint);
}

TEST_F(Goals, AScoredBallOutOfPlayIsLetGo) {
    build();
    score_into_goal_1();
    ASSERT_EQ(goal(1)->ball, ball());
    ball()->in_play = 0;
    goal_hold_ball(world, goal(1), ball());
    EXPECT_EQ(goal(1)->ball, nullptr);
    // A null goal or ball is reported in the log. Both messages are read with one log() call,
    // hence the searches instead of an exact comparison.
    goal_hold_ball(world, nullptr, ball());
    goal_score_ball(world, goal(1), nullptr);
    const std::string text = log();
    EXPECT_NE(text.find("Error in Goal: Null pointer passed for updating ball in goal"), std::string::npos);
    EXPECT_NE(text.find("Error in Goal: Null pointer passed for putting ball in goal"), std::string::npos);
}

}  // namespace
