// The single device object of the service: created once by its owner, reached by the plug
// callbacks that Halcore runs on its notification thread.
#pragma once

#include <atomic>

template <class T>
class CDeviceObjectFactory {
 public:
  template <class... Args>
  static T* create(Args... i_args) {
    return new T(i_args...);
  }
};

template <class T, class Factory>
class Singleton : public Factory {
 public:
  virtual ~Singleton() {
    Singleton* l_self = this;
    s_instance.compare_exchange_strong(l_self, nullptr);
  }

  // The first call makes the instance; later calls return it unchanged.
  template <class... Args>
  static T* createInstance(Args... i_args) {
    Singleton* l_existing = s_instance.load();
    if (l_existing != nullptr) {
      return static_cast<T*>(l_existing);
    }
    T* l_created = Factory::create(i_args...);
    if (!s_instance.compare_exchange_strong(l_existing, l_created)) {
      delete l_created;
      return static_cast<T*>(l_existing);
    }
    return l_created;
  }

  // Null while no instance exists (or after it was destroyed).
  static T* getInstance() { return static_cast<T*>(s_instance.load()); }

 private:
  // The base pointer: still valid to compare while the derived part is being destroyed.
  static inline std::atomic<Singleton*> s_instance{nullptr};
};
