// The options screen of the sample game: its key wells kept in step with the
// bindings, its sliders and switches, the steering choice and the joystick's
// calibration.
#include "menu_fixture.h"

#include "core/input.h"
#include "devices/joy.h"
#include "platform/pc/gameport.h"

#include <cmath>

namespace {

constexpr uint8_t kTurnLeft = 143, kFire = 145, kAccel = 148, kDecel = 149;
constexpr int kKeyA = 30, kKeyP = 25, kKeyEscape = 1, kKeyF = 33;

class Options : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (!dir) return;
        follow();
        show("2dw_SetupScreen");
    }
    void TearDown() override {
        pc_gameport_set_source(nullptr);
        joy_reset();
        MenuTest::TearDown();
    }
    // A key pressed on a well: a click gives the well the keys.
    void key_on(uint8_t well, int k) {
        click_id(well);
        key(k);
    }
    void set_slider(uint8_t id, float v) { ui_send(screen(), id, UI_MSG_SET_VALUE, 0, &v); }
    static std::vector<const InputAction*> bindings(int action, int device) {
        std::vector<const InputAction*> out;
        for (int i = 0; i < input_actions.count; ++i) {
            const InputAction* a = input_action_at(i);
            if (a && a->action == action && a->device == device) out.push_back(a);
        }
        return out;
    }
    std::vector<std::string> popup() { return label_lines(CTL_OPTS_POPUP_TEXT); }
    int enabled(uint8_t id) { return by_id(id)->enabled; }
};

TEST_F(Options, KeyWellsBindTheirActionsAndTakeAKeyFromTheOthers) {
    EXPECT_EQ(well_text(kTurnLeft), "[");
    EXPECT_EQ(well_text(kFire), "enter");
    EXPECT_EQ(well_text(kAccel), "a");
    EXPECT_EQ(well_text(157), "c");

    // "a" bound to Fire leaves Accelerate on key 0.
    key_on(kFire, kKeyA);
    EXPECT_EQ(opts_keyed_well(), kFire);
    EXPECT_EQ(well_text(kFire), "a");
    EXPECT_EQ(well_text(kAccel), kbd_plain_table[0].label);
    EXPECT_EQ(opts_action_key(ACT_WEAPON_START_FIRE), kKeyA);
    for (const InputAction* a : bindings(ACT_ACCEL_ABSOLUTE, DEV_KEYBOARD))
        EXPECT_NE(a->param_b, kKeyA) << "a still throttles";

    // The keys of pause and of leaving the level are refused.
    key_on(kTurnLeft, kKeyP);
    key(kKeyEscape);
    EXPECT_EQ(well_text(kTurnLeft), "[");
    EXPECT_EQ(opts_action_key(ACT_PAUSE), kKeyP);

    // The two throttle wells stand for the two signs of one action.
    key_on(kDecel, kKeyF);
    const auto throttle = bindings(ACT_ACCEL_ABSOLUTE, DEV_KEYBOARD);
    ASSERT_EQ(throttle.size(), 2u);
    for (const InputAction* a : throttle) EXPECT_EQ(a->param_b, a->scale < 0 ? kKeyF : 0);

    // Reset puts every key back.
    click_id(134);
    EXPECT_EQ(well_text(kTurnLeft), "[");
    EXPECT_FLOAT_EQ(opts_key_entry(0)->value, -0.25f);
    EXPECT_EQ(well_text(kFire), "enter");
    EXPECT_EQ(well_text(kAccel), "a");
    EXPECT_EQ(well_text(kDecel), "z");
    EXPECT_EQ(opts_keys_refresh(nullptr), 1);
}

TEST_F(Options, SlidersSetTheOptionsAndScaleTheSteering) {
    set_slider(137, 0.0f);  // turn rate at 0: the least scales, signs kept
    EXPECT_DOUBLE_EQ(g_options.turn_rate, 0.0);
    const auto keys = bindings(ACT_HORZ_DISPLACE, DEV_KEYBOARD);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_FLOAT_EQ(static_cast<float>(keys[0]->scale), -0.0025f);
    EXPECT_FLOAT_EQ(static_cast<float>(keys[1]->scale), 0.0025f);
    set_slider(137, 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(keys[0]->scale), -0.5f);
    for (const InputAction* a : bindings(ACT_HORZ_DISPLACE, DEV_MOUSE_X)) EXPECT_FLOAT_EQ(std::fabs(a->scale), 2.0f);

    set_slider(136, 0.0f);
    EXPECT_DOUBLE_EQ(g_options.steer_accel, 0.0);
    for (int action : {ACT_ACCEL_ABSOLUTE, ACT_ACCEL_DISPLACE})
        for (const InputAction* a : bindings(action, DEV_MOUSE_Y)) EXPECT_FLOAT_EQ(std::fabs(a->scale), 0.01f);

    set_slider(141, 0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(g_options.sound_volume), 0.25f);
    set_slider(126, 0.75f);
    EXPECT_FLOAT_EQ(static_cast<float>(g_options.auto_centre), 0.75f);

    // Music stays on from half the volume up.
    set_slider(142, 0.4f);
    EXPECT_EQ(g_options.music, 0);
    EXPECT_EQ(data<WgtToggle>(133)->state, 0) << "the switch shows what it showed";
    set_slider(142, 0.5f);
    EXPECT_EQ(g_options.music, 1);
}

TEST_F(Options, SwitchesAreLitWhileTheirOptionIsOn) {
    EXPECT_EQ(data<WgtToggle>(132)->state, 0);
    click_id(132);
    EXPECT_EQ(g_options.sound_effects, 0);
    EXPECT_EQ(data<WgtToggle>(132)->state, 1);
    click_id(131);
    EXPECT_EQ(g_options.animations, 0);
    click_id(133);
    EXPECT_EQ(g_options.music, 0);
    click_id(132);
    EXPECT_EQ(g_options.sound_effects, 1);
    // A screen made again shows the options as they are.
    show("2dw_OptionsScreen");
    show("2dw_SetupScreen");
    EXPECT_EQ(data<WgtToggle>(131)->state, 1);
    EXPECT_EQ(data<WgtToggle>(132)->state, 0);
}

TEST_F(Options, WithoutAJoystickTheMouseSteers) {
    EXPECT_EQ(enabled(CTL_OPTS_CALIBRATE), 0);
    EXPECT_EQ(enabled(CTL_OPTS_TURN_SLIDER), 1);
    click_id(CTL_OPTS_JOYSTICK);  // nothing answers
    EXPECT_EQ(g_options.control_kind, OPT_CONTROL_MOUSE);
    EXPECT_EQ(enabled(CTL_OPTS_CALIBRATE), 0);

    // Joystick control from the options file, but no joystick: the
    // calibration cannot complete and the mouse steers.
    g_options.control_kind = OPT_CONTROL_JOYSTICK;
    show("2dw_OptionsScreen");
    show("2dw_SetupScreen");
    EXPECT_EQ(enabled(CTL_OPTS_CALIBRATE), 1);
    EXPECT_EQ(enabled(CTL_OPTS_TURN_SLIDER), 0);
    click_id(CTL_OPTS_CALIBRATE);
    EXPECT_EQ(opts_calibrating(), 1);
    EXPECT_EQ(popup(), (std::vector<std::string>{"Center your joystick", "and touch NO buttons,", "then click 'OK'."}));
    EXPECT_EQ(enabled(CTL_OPTS_POPUP_ONE), 1);
    EXPECT_EQ(enabled(CTL_OPTS_POPUP_TWO), 0);
    EXPECT_EQ(enabled(CTL_OPTS_POPUP_THREE), 1);
    click_id(CTL_OPTS_POPUP_ONE);
    EXPECT_EQ(opts_calibrating(), 0);
    EXPECT_EQ(popup(), (std::vector<std::string>{"Varno could not complete calibration."}));
    EXPECT_EQ(enabled(CTL_OPTS_POPUP_TWO), 1);
    EXPECT_EQ(g_options.control_kind, OPT_CONTROL_MOUSE);
    EXPECT_EQ(data<WgtBitmapList>(CTL_OPTS_MOUSE)->current, 2);
    EXPECT_EQ(enabled(CTL_OPTS_TURN_SLIDER), 1);
    click_id(CTL_OPTS_POPUP_TWO);  // the first click after it is the player's
    EXPECT_EQ(enabled(CTL_OPTS_POPUP_BACK), 0);
}

HostJoystick resting_stick() {
    HostJoystick j{};
    j.present = true;
    return j;
}

TEST_F(Options, ACalibrationNobodyFinishesFallsBackToTheMouse) {
    pc_gameport_set_source(resting_stick);
    click_id(CTL_OPTS_JOYSTICK);  // needs calibrating: its pop-up opens
    EXPECT_EQ(opts_calibrating(), 1);
    EXPECT_EQ(enabled(CTL_OPTS_CALIBRATE), 1);
    EXPECT_EQ(g_options.control_kind, OPT_CONTROL_MOUSE);

    // The centre is taken at once; nobody pushes the button for the upper
    // left, so after ten seconds the calibration gives up.
    const int32_t before = clock_now();
    click_id(CTL_OPTS_POPUP_ONE);
    EXPECT_GE(clock_now() - before, 900);
    EXPECT_EQ(g_options.joy_centre_x, 25);
    EXPECT_EQ(popup(), (std::vector<std::string>{"Varno could not complete calibration."}));
    EXPECT_EQ(g_options.control_kind, OPT_CONTROL_MOUSE);
    EXPECT_EQ(enabled(CTL_OPTS_CALIBRATE), 0);

    // Cancel on the first question keeps the mouse too.
    click_id(CTL_OPTS_POPUP_TWO);
    click_id(CTL_OPTS_JOYSTICK);
    ASSERT_EQ(enabled(CTL_OPTS_POPUP_THREE), 1);
    click_id(CTL_OPTS_POPUP_THREE);
    EXPECT_EQ(g_options.control_kind, OPT_CONTROL_MOUSE);
    EXPECT_EQ(enabled(CTL_OPTS_POPUP_BACK), 0);
}

TEST_F(Options, ACalibratedJoystickIsChosenAtOnce) {
    pc_gameport_set_source(resting_stick);
    g_options.control_kind = OPT_CONTROL_JOYSTICK;
    show("2dw_OptionsScreen");
    show("2dw_SetupScreen");  // opened with the joystick chosen: no calibration needed
    click_id(CTL_OPTS_MOUSE);
    EXPECT_EQ(g_options.control_kind, OPT_CONTROL_MOUSE);
    click_id(CTL_OPTS_JOYSTICK);
    EXPECT_EQ(opts_calibrating(), 0);
    EXPECT_EQ(g_options.control_kind, OPT_CONTROL_JOYSTICK);
    EXPECT_EQ(enabled(CTL_OPTS_ACCEL_SLIDER), 0);
}

TEST_F(Options, ANewPlayerStartsFromTheDefaultsALoadedOneKeepsItsOwn) {
    key_on(kFire, kKeyF);
    g_options.sound_volume = 0.125;
    g_options.control_kind = OPT_CONTROL_JOYSTICK;
    std::strcpy(g_options.player_name, "ann");
    ASSERT_EQ(save_load_profile(&g_game), 0);
    EXPECT_EQ(opts_action_key(ACT_WEAPON_START_FIRE), kKeyF);
    EXPECT_DOUBLE_EQ(g_options.sound_volume, 0.125);
    EXPECT_EQ(g_options.control_kind, OPT_CONTROL_JOYSTICK);
    EXPECT_EQ(g_game.current_level, 0u);
    ASSERT_EQ(save_new_profile(&g_game), 0);
    EXPECT_EQ(opts_action_key(ACT_WEAPON_START_FIRE), 28);
    EXPECT_DOUBLE_EQ(g_options.sound_volume, 0.5);
    EXPECT_EQ(g_options.control_kind, OPT_CONTROL_MOUSE);
    EXPECT_STREQ(g_options.player_name, "ann");
    EXPECT_EQ(well_text(kFire), "f") << "the screen shows what it showed until it is made again";
    show("2dw_OptionsScreen");
    show("2dw_SetupScreen");
    EXPECT_EQ(well_text(kFire), "enter");
}

TEST_F(Options, BackLeadsToTheRoster) {
    click_id(128);
    EXPECT_EQ(pending(), "2dw_OptionsScreen");
}

}  // namespace
