/*
 * Keeps callbacks under ascending ids and calls them synchronously in subscription order; a
 * listener must not subscribe or unsubscribe during Notify, which walks the live list.
 */
#include "platform/model.h"

#include <algorithm>

namespace larkspire {

int Model::Subscribe(Listener listener) {
  const int id = m_nextId++;
  m_listeners.emplace_back(id, std::move(listener));
  return id;
}

void Model::Unsubscribe(int id) {
  std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

void Model::Notify(ChangeKind kind) const {
  for (const auto& entry : m_listeners) entry.second(kind);
}

}  // namespace larkspire
