#pragma once

namespace ZanthMerlis {

class DictionaryExtentions {
 public:
  // The value stored for `key`, else a value-initialised TValue (null handle, zero number); never inserts.
  template <class Map, class Key>
  static typename Map::mapped_type GetOrDefault(const Map& dict, const Key& key) {
    auto it = dict.find(key);
    if (it == dict.end()) return typename Map::mapped_type{};
    return it->second;
  }
};

}  // namespace ZanthMerlis
