#pragma once

namespace tz {

class GameObject;
class EnemyDamageReceiver;

// The damage receiver a player's shot on this object reaches: HealthManager (a kind
// derived from it counts), then HealthManager1 … HealthManager15. Only the object
// itself is asked, not its parents; null when it carries none.
EnemyDamageReceiver* shotReceiver(const GameObject& o);

}  // namespace tz
