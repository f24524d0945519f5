#pragma once

// Every key of the preference store, with its exact stored text.
namespace tz::keys {

// Level set-up and outcome.
inline constexpr const char* kEnemyCounterZs = "enemycounterzs";  // int: index of the last enemy to wake
inline constexpr const char* kEnemyCounterZ = "enemycounterz";    // int: enemies still alive; 0 is victory
inline constexpr const char* kDeadZone = "deadzone";              // int flag: 10 when the player died
inline constexpr const char* kCurHealth = "curHealth";            // float: the player's health
inline constexpr const char* kCurHealthEnemy = "curHealthenemy";  // float: + slot suffix ("", "1".."15")

// Progress and score.
inline constexpr const char* kLevels0 = "levels0";                // int: highest level completed
inline constexpr const char* kCompletedScore = "Completedscore";  // int: score
inline constexpr const char* kSaveName = "savename";              // text: leaderboard name
inline constexpr const char* kGameOver = "gameover";              // int flag: leaderboard list drawn
inline constexpr const char* kTotalCash = "totalCash";            // int: cash (never written)

// Menu, settings and scene hand-over.
inline constexpr const char* kNxtCalled = "nxtcalled";  // int flag: menu opens at level selection
inline constexpr const char* kSound = "Sound";          // int: 2 off, 3 on

// Aiming, shooting and target lock.
inline constexpr const char* kAimOnHa = "aimonha";            // int: 1 aiming
inline constexpr const char* kWeaponPick = "weaponPick";      // int: 10 armed, 0 none, 1 aim switching off
inline constexpr const char* kTargetLocking = "targetlocking";  // text: "targetlock" / "targetunlocked"

// Vehicle and skin choice.
inline constexpr const char* kCarSelected = "carselected";        // int: skin in "CarSelection"
inline constexpr const char* kCarSelectedNow = "carselectednow";  // int: skin in "Levels"
inline constexpr const char* kCar = "car";                        // int: 2 blue, 3 white, 4 red

// Written, never read.
inline constexpr const char* kChechStatus = "chechstatus";  // int: always 0
inline constexpr const char* kCompletNext = "completNext";  // int: always 20
inline constexpr const char* kGetReward = "GetReward";      // text: always "true"

// Integer flags are set at exactly this value.
inline constexpr int kFlagOn = 10;

// Slot s (0..15) of the enemy families: "" for 0, else the number.
inline const char* slotSuffix(int s) {
  static const char* const suffixes[16] = {"",  "1",  "2",  "3",  "4",  "5",  "6",  "7",
                                           "8", "9", "10", "11", "12", "13", "14", "15"};
  return s >= 0 && s < 16 ? suffixes[s] : "";
}

}  // namespace tz::keys
