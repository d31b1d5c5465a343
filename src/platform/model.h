#pragma once
// Change notification for the control models. A window that shows a model
// subscribes and repaints later; the models never know who shows them.

#include <functional>
#include <vector>

namespace larkspire {

enum class ChangeKind {
  Text,       // caption, text, lines, cell contents
  State,      // checked, enabled, selection, items
  Geometry,   // place or size
  Rows,       // grid row or column count, top row
  Repaint     // explicit Refresh()
};

class Model {
 public:
  using Listener = std::function<void(ChangeKind)>;

  Model() = default;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  virtual ~Model() = default;

  // Returns an id for Unsubscribe.
  int Subscribe(Listener listener);
  void Unsubscribe(int id);

 protected:
  void Notify(ChangeKind kind) const;

 private:
  std::vector<std::pair<int, Listener>> m_listeners;
  int m_nextId = 1;
};

}  // namespace larkspire
