#pragma once
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/render.h"
#include "frameworks/effects/hooks.h"

namespace tz {

// Visual projectiles with a muzzle flash and an ejected shell. Fires when its fire
// input goes down and, for rapid-fire kinds, again every rapidFireInterval while it
// is held. All visuals come from pools made at creation and are reused.
class ProjectileLauncher : public Component {
 public:
  static void describe(auto& b) {
    b.field("fireInput", &ProjectileLauncher::fireInput)
        .field("rapidFire", &ProjectileLauncher::rapidFire)
        .field("rapidFireInterval", &ProjectileLauncher::rapidFireInterval)
        .field("cameraShake", &ProjectileLauncher::cameraShake)
        .field("shaker", &ProjectileLauncher::shaker)
        .field("muzzle", &ProjectileLauncher::muzzle)
        .field("projectileSpeed", &ProjectileLauncher::projectileSpeed)
        .field("projectileLife", &ProjectileLauncher::projectileLife)
        .field("projectileColor", &ProjectileLauncher::projectileColor)
        .field("flashTime", &ProjectileLauncher::flashTime)
        .field("flashColor", &ProjectileLauncher::flashColor)
        .field("shellLife", &ProjectileLauncher::shellLife)
        .field("shellColor", &ProjectileLauncher::shellColor)
        .field("poolSize", &ProjectileLauncher::poolSize)
        .op("Fire", &ProjectileLauncher::fire);
  }
  std::string fireInput = "Fire1";
  bool rapidFire = false;
  float rapidFireInterval = 0.1f;  // game seconds between shots while held
  bool cameraShake = false;
  effects::CameraShaker* shaker = nullptr;
  GameObject* muzzle = nullptr;  // default: this object; shots leave along its forward axis
  float projectileSpeed = 60;
  float projectileLife = 0.6f;
  Color projectileColor{1, 0.85f, 0.4f, 1};
  float flashTime = 0.05f;
  Color flashColor{1, 0.9f, 0.5f, 1};
  float shellLife = 1.2f;
  Color shellColor{0.8f, 0.65f, 0.2f, 1};
  int poolSize = 8;  // projectiles and shells each; the oldest is reused when all fly

  void create() override;
  void update() override;
  void onDestroy() override;
  // One shot now, whatever the input.
  void fire();

  int shotsFired() const { return shots_; }
  struct Visual {
    GameObject* object = nullptr;
    MeshRenderer* renderer = nullptr;
    vec3 velocity{0};
    float life = 0;  // game seconds left; hidden at 0
  };
  const std::vector<Visual>& projectiles() const { return projectiles_; }
  const std::vector<Visual>& shells() const { return shells_; }
  const Visual& flash() const { return flash_; }

 private:
  Visual makeVisual(const std::string& name, const std::string& mesh, vec3 scale, Color color,
                    GameObject* parent);
  void launch(Visual& v, vec3 position, quat rotation, vec3 velocity, float life);
  void advance(Visual& v, float dt, float gravity);
  GameObject& muzzleObject() const { return alive(muzzle) ? *muzzle : gameObject(); }

  std::vector<Visual> projectiles_, shells_;
  Visual flash_;
  size_t nextProjectile_ = 0, nextShell_ = 0;
  bool held_ = false;
  float cooldown_ = 0;
  int shots_ = 0;
};

}  // namespace tz
