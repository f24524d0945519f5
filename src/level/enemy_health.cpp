#include "level/enemy_health.h"

#include "audio/bgsoundscript.h"
#include "engine/animator.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "state/keys.h"

namespace tz {

namespace {
// Scene objects have to carry exactly this name: slot 3 looks for "AI-ShooterRebel3".
std::string enemyName(int slot) { return "AI-ShooterRebel" + std::to_string(slot); }

struct EnemyList : System {
  explicit EnemyList(World&) {}
  std::vector<Enemy*> markers;
};
}  // namespace

void Enemy::create() { world().system<EnemyList>().markers.push_back(this); }

void Enemy::onDestroy() {
  // Also called for markers whose object never became active, so never listed.
  if (auto* l = world().findSystem<EnemyList>()) std::erase(l->markers, this);
}

// This is the live list, so creating or destroying a marker while looping over it can invalidate
// the loop.
const std::vector<Enemy*>& Enemy::all(World& w) { return w.system<EnemyList>().markers; }

void EnemyDamageReceiver::takeDamage(vec3, vec3, float) {
  Prefs& p = world().prefs();
  const Key<float> key = keys::kCurHealthEnemy.at(slot());
  p.set(key, p.get(key) - amount());
  push();
}

void pushBody(Rigidbody* rb, float thrust) {
  if (rb && !rb->gameObject().destroyed()) rb->addForce(vec3(0, 2 * thrust, 2 * thrust), ForceMode::Impulse);
}

void EnemyHealthDisplay::create() {
  oneTime = true;
  world().prefs().set(keys::kCurHealthEnemy.at(slot()), 100);
  aiScripts = world().find(enemyName(slot()));
}

void EnemyHealthDisplay::update() {
  if (healthBar) damagePlayer();
}

void EnemyHealthDisplay::damagePlayer() {
  Prefs& p = world().prefs();
  const float h = p.get(keys::kCurHealthEnemy.at(slot()));
  if (healthBar) healthBar->value = h;
  if (h <= 0 && oneTime) {
    p.set(keys::kEnemyCounterZ, p.get(keys::kEnemyCounterZ) - 1);
    // Without its enemy object the kill still counts, so the level stays winnable.
    if (alive(aiScripts))
      if (auto* anim = aiScripts->getComponent<Animator>()) anim->setBool("isDead", true);
    oneTime = false;
    invoke("destroyedd", 5);
    if (auto* snd = Bgsoundscript::Instance()) snd->failedSoundPlayed();
  }
}

void EnemyHealthDisplay::destroyed() {
  if (alive(aiScripts)) world().destroy(aiScripts);
}

// Slot 0 has no number in its class name; the other names end in their slot.
static Registrar<HealthManager> r0("HealthManager");
static Registrar<HealthManager1> r1("HealthManager1");
static Registrar<HealthManager2> r2("HealthManager2");
static Registrar<HealthManager3> r3("HealthManager3");
static Registrar<HealthManager4> r4("HealthManager4");
static Registrar<HealthManager5> r5("HealthManager5");
static Registrar<HealthManager6> r6("HealthManager6");
static Registrar<HealthManager7> r7("HealthManager7");
static Registrar<HealthManager8> r8("HealthManager8");
static Registrar<HealthManager9> r9("HealthManager9");
static Registrar<HealthManager10> r10("HealthManager10");
static Registrar<HealthManager11> r11("HealthManager11");
static Registrar<HealthManager12> r12("HealthManager12");
static Registrar<HealthManager13> r13("HealthManager13");
static Registrar<HealthManager14> r14("HealthManager14");
static Registrar<HealthManager15> r15("HealthManager15");

// A display shares its health value with the receiver of the same number above.
static Registrar<localhealthenemy> d0("localhealthenemy");
static Registrar<localhealthenemy1> d1("localhealthenemy1");
static Registrar<localhealthenemy2> d2("localhealthenemy2");
static Registrar<localhealthenemy3> d3("localhealthenemy3");
static Registrar<localhealthenemy4> d4("localhealthenemy4");
static Registrar<localhealthenemy5> d5("localhealthenemy5");
static Registrar<localhealthenemy6> d6("localhealthenemy6");
static Registrar<localhealthenemy7> d7("localhealthenemy7");
static Registrar<localhealthenemy8> d8("localhealthenemy8");
static Registrar<localhealthenemy9> d9("localhealthenemy9");
static Registrar<localhealthenemy10> d10("localhealthenemy10");
static Registrar<localhealthenemy11> d11("localhealthenemy11");
static Registrar<localhealthenemy12> d12("localhealthenemy12");
static Registrar<localhealthenemy13> d13("localhealthenemy13");
static Registrar<localhealthenemy14> d14("localhealthenemy14");
static Registrar<localhealthenemy15> d15("localhealthenemy15");

static Registrar<Enemy> rEnemy("Enemy");
static Registrar<deathhh> rDeath("deathhh");

}  // namespace tz
