/*
 * Finds loaded objects of a type by exact name. The search takes its handles at once and stores
 * them in a sequence, whose iterators then skip entries that are gone or named differently. A
 * rename between the search and the walk therefore counts, while an object created after the
 * search is not seen.
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "src/common/ZanthMerlis/ZanthUtilsTextFitting.h"

namespace ZanthMerlis {

// The objects found when the sequence was made; the name test runs as the sequence is walked.
// Objects destroyed in between are passed over.
template <class T>
class ObjectsByName {
 public:
  ObjectsByName(std::vector<engine::Ref<T>> objects, std::string name)
      : objects_(std::move(objects)), name_(std::move(name)) {}

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T**;
    using reference = T*;

    iterator() = default;
    T* operator*() const { return (*owner_).objects_[index_].get(); }
    iterator& operator++() {
      ++index_;
      Skip();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    // Only positions are compared, so both iterators must come from the same sequence.
    bool operator==(const iterator& o) const { return index_ == o.index_; }

   private:
    friend class ObjectsByName;
    // Skipping here already puts begin() on the first match, or on the end position if there is
    // none.
    iterator(const ObjectsByName* owner, std::size_t index) : owner_(owner), index_(index) { Skip(); }
    void Skip() {
      while (index_ < owner_->objects_.size() && !owner_->Matches(owner_->objects_[index_])) ++index_;
    }
    // Not owned: the sequence must outlive its iterators and stay where it is in memory.
    const ObjectsByName* owner_ = nullptr;
    std::size_t index_ = 0;
  };

  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, objects_.size()); }

 private:
  bool Matches(const engine::Ref<T>& ref) const {
    const engine::Object* object = ref.object();
    // The null test comes first because a destroyed object has no name to read.
    return object != nullptr && object->name() == name_;
  }
  std::vector<engine::Ref<T>> objects_;
  std::string name_;
};

class ZanthUtils : public ZanthUtilsTextFitting {
 public:
  // Every loaded T (inactive ones too when asked) whose object's name is exactly `name`.
  template <class T>
  static ObjectsByName<T> FindObjectsOfTypeByName(std::string name, bool includeInactive) {
    std::vector<engine::Ref<T>> refs;
    for (T* found : engine::FindObjectsOfType<T>(includeInactive)) refs.emplace_back(found);
    return ObjectsByName<T>(std::move(refs), std::move(name));
  }
};

}  // namespace ZanthMerlis
