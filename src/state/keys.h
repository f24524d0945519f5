#pragma once
#include "engine/pref_key.h"

// Every key of the preference store, with its exact stored text.
namespace tz::keys {

// Level set-up and outcome.
inline constexpr Key<int32_t> kEnemyCounterZs{"enemycounterzs"};      // index of the last enemy to wake
inline constexpr Key<int32_t> kEnemyCounterZ{"enemycounterz"};        // enemies still alive; 0 is victory
inline constexpr Key<int32_t> kDeadZone{"deadzone"};                  // flag: 10 when the player died
inline constexpr Key<float> kCurHealth{"curHealth"};                  // the player's health
inline const KeyFamily<float, 16> kCurHealthEnemy{"curHealthenemy"};  // + slot suffix ("", "1".."15")

// Progress and score.
inline constexpr Key<int32_t> kLevels0{"levels0"};                // highest level completed
inline constexpr Key<int32_t> kCompletedScore{"Completedscore"};  // score
inline constexpr Key<std::string> kSaveName{"savename"};          // leaderboard name
inline constexpr Key<int32_t> kGameOver{"gameover"};              // flag: leaderboard list drawn
inline constexpr Key<int32_t> kTotalCash{"totalCash"};            // cash (never written)

// Menu, settings and scene hand-over.
inline constexpr Key<int32_t> kNxtCalled{"nxtcalled"};  // flag: menu opens at level selection
inline constexpr Key<int32_t> kSound{"Sound"};          // 2 off, 3 on

// Aiming, shooting and target lock.
inline constexpr Key<int32_t> kAimOnHa{"aimonha"};                  // 1 aiming
inline constexpr Key<int32_t> kWeaponPick{"weaponPick"};            // 10 armed, 0 none, 1 aim switching off
inline constexpr Key<std::string> kTargetLocking{"targetlocking"};  // "targetlock" / "targetunlocked"

// Vehicle and skin choice.
inline constexpr Key<int32_t> kCarSelected{"carselected"};        // skin in "CarSelection"
inline constexpr Key<int32_t> kCarSelectedNow{"carselectednow"};  // skin in "Levels"
inline constexpr Key<int32_t> kCar{"car"};                        // 2 blue, 3 white, 4 red

// Written, never read.
inline constexpr Key<int32_t> kChechStatus{"chechstatus"};  // always 0
inline constexpr Key<int32_t> kCompletNext{"completNext"};  // always 20
inline constexpr Key<std::string> kGetReward{"GetReward"};  // always "true"

// Integer flags are set at exactly this value.
inline constexpr int kFlagOn = 10;

}  // namespace tz::keys
