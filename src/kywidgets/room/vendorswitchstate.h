#pragma once

// Phases of a media line switch, shared by the classroom window and the line-switch
// controls. NoSwitchBox means that no line-switch box exists and, as a command,
// closes the box.
enum VendorSwitchState : int {
    SwitchingBySelf = 0,
    SwitchSucceeded = 1,
    SwitchNoAnswer = 2,
    SwitchingByTeacher = 3,
    StudentSwitched = 4,
    StudentSwitchAccident = 5,
    TeacherSwitchFailed = 6,
    StudentSwitchFailed = 7,
    SwitchFailed = 8,
    NoSwitchBox = 9,
};

// The busy phases 0, 3, 5, 6, 7 and 8 (bit n of the mask for phase n); values
// outside 0 to 9 are not valid and never busy.
inline bool isValidSwitchState(int state)
{
    return state >= SwitchingBySelf && state <= NoSwitchBox;
}

inline bool isBusySwitchState(int state)
{
    return isValidSwitchState(state) && ((0x1E9 >> state) & 1) != 0;
}
