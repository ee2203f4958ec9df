/*
 * Maps handle values to shared objects through a vector of slots, and names to the same objects
 * through a map. addHandle fills a slot and counts the handle on the object; resolve checks a
 * handle's index and generation before giving the object out; removeHandle empties the slot and
 * raises its generation, so that old handles to it stop working. The functions that touch the
 * table do not lock it themselves: callers hold the lock from lockTable throughout. Fork handlers
 * take that lock before a fork and repair the table in the child.
 */
#include "object_table.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace tessel {

namespace {

// Bounds the table so that a caller leaking handles fails cleanly instead of growing forever.
constexpr size_t g_sz_maxHandles = 1u << 20;

// The generation outlives the object: it changes when a handle is removed and stays while the slot
// is empty, ready for the slot's next handle.
struct Slot {
  uint32_t m_generation = 1;
  ObjectPtr m_object;
};

}  // namespace

// m_free lists the indexes of emptied slots. m_named holds shared references, so a named object
// lives on until removeNamed drops its entry, even with no handle left. m_changed is a pointer so
// that a forked child can put a new condition variable in place.
struct Table {
  std::mutex m_lock;
  std::condition_variable* m_changed = nullptr;
  std::vector<Slot> m_slots;
  std::vector<uint32_t> m_free;
  std::map<std::pair<Kind, std::string>, ObjectPtr> m_named;
  std::map<HANDLE*, int> m_arrays;
};

namespace {

// Raw storage lets the child construct a new condition variable over the old one without running
// its destructor, which could block on waiters that do not exist in the child.
alignas(std::condition_variable) unsigned char g_a_cvStorage[sizeof(std::condition_variable)];

// Holding the lock across the fork means no other thread is halfway through a table change when
// the memory is copied. Parent and child each unlock their own copy afterwards.
void beforeFork() { table().m_lock.lock(); }
void afterForkParent() { table().m_lock.unlock(); }
// Only the forking thread lives on in the child: no waiter exists, so the condition variable
// starts afresh. Each named mutex gets its own open file description, so that its lock no
// longer aliases the parent's, and starts unowned; an unnamed one that a vanished thread
// owned is abandoned.
void afterForkChild() {
  Table& l_table = table();
  l_table.m_changed = new (g_a_cvStorage) std::condition_variable();
  // The thread's number is copied by the fork, so it still matches m_owner of an unnamed mutex the
  // forking thread holds, and that mutex stays owned in the child.
  const uint64_t l_survivor = currentThread();
  for (Slot& l_slot : l_table.m_slots) {
    if (!l_slot.m_object || l_slot.m_object->m_kind != Kind::Mutex) continue;
    Object& l_mutex = *l_slot.m_object;
    if (l_mutex.m_lockPath.empty()) {
      if (l_mutex.m_owner == 0 || l_mutex.m_owner == l_survivor) continue;
      l_mutex.m_abandoned = true;
    } else if (l_mutex.m_lockFd >= 0) {
      close(l_mutex.m_lockFd);  // reopened by the next wait
      l_mutex.m_lockFd = -1;
    }
    l_mutex.m_owner = 0;
    l_mutex.m_depth = 0;
  }
  l_table.m_lock.unlock();
}

Table* makeTable() {
  Table* l_table = new Table();
  l_table->m_changed = new (g_a_cvStorage) std::condition_variable();
  pthread_atfork(beforeFork, afterForkParent, afterForkChild);
  return l_table;
}

std::atomic<uint64_t> g_u64_nextThread{1};
thread_local uint64_t g_u64_thread = 0;

}  // namespace

Table& table() {
  static Table* const g_p_table = makeTable();
  return *g_p_table;
}

std::unique_lock<std::mutex> lockTable() { return std::unique_lock<std::mutex>(table().m_lock); }

std::condition_variable& tableChanged() { return *table().m_changed; }

uint64_t currentThread() {
  // Numbers start at 1 because 0 in m_owner means no owner. They are not reused, so a new thread
  // cannot pass for an ended one that still stands as owner.
  if (g_u64_thread == 0) g_u64_thread = g_u64_nextThread.fetch_add(1);
  return g_u64_thread;
}

HANDLE addHandle(const ObjectPtr& i_object) {
  Table& l_table = table();
  uint32_t l_index;
  // Emptied slots are used again first, the latest one foremost; the vector grows only when there
  // are none, up to 1048576 slots.
  if (!l_table.m_free.empty()) {
    l_index = l_table.m_free.back();
    l_table.m_free.pop_back();
  } else {
    if (l_table.m_slots.size() >= g_sz_maxHandles) return nullptr;
    l_index = static_cast<uint32_t>(l_table.m_slots.size());
    l_table.m_slots.emplace_back();
  }
  Slot& l_slot = l_table.m_slots[l_index];
  l_slot.m_object = i_object;
  ++i_object->m_handles;
  // The upper half is the generation and the lower half the index plus one, which keeps a handle
  // from being null. Slot 0 first gives 0x100000001 and, after a removal, 0x200000001.
  const uint64_t l_value = (static_cast<uint64_t>(l_slot.m_generation) << 32) | (l_index + 1u);
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(l_value));
}

namespace {

// Undoes the packing of addHandle and returns null for a null, out-of-range or outdated handle.
// The pointer leads into the vector, so it must not be kept across an addHandle, which may move
// the slots.
Slot* findSlot(HANDLE i_handle) {
  const uint64_t l_value = reinterpret_cast<uintptr_t>(i_handle);
  const uint32_t l_index = static_cast<uint32_t>(l_value & 0xFFFFFFFFu);
  const uint32_t l_generation = static_cast<uint32_t>(l_value >> 32);
  Table& l_table = table();
  if (l_index == 0 || l_index > l_table.m_slots.size()) return nullptr;
  Slot& l_slot = l_table.m_slots[l_index - 1];
  if (l_slot.m_generation != l_generation || !l_slot.m_object) return nullptr;
  return &l_slot;
}

}  // namespace

ObjectPtr resolve(HANDLE i_handle) {
  Slot* l_slot = findSlot(i_handle);
  return l_slot ? l_slot->m_object : nullptr;
}

ObjectPtr removeHandle(HANDLE i_handle, bool* o_found) {
  Slot* l_slot = findSlot(i_handle);
  *o_found = l_slot != nullptr;
  if (!l_slot) return nullptr;
  ObjectPtr l_object = std::move(l_slot->m_object);
  l_slot->m_object.reset();
  // Generation 0 never appears in a handle, so skip it when the counter wraps.
  if (++l_slot->m_generation == 0) l_slot->m_generation = 1;
  Table& l_table = table();
  l_table.m_free.push_back(static_cast<uint32_t>(l_slot - l_table.m_slots.data()));
  // The object comes back only with its last handle. Its entry in the name map is not touched
  // here.
  return --l_object->m_handles == 0 ? l_object : nullptr;
}

ObjectPtr findNamed(Kind i_kind, const std::string& i_name) {
  Table& l_table = table();
  // The kind is part of the key, so an event and a mutex of the same name are separate objects.
  auto l_it = l_table.m_named.find({i_kind, i_name});
  return l_it == l_table.m_named.end() ? nullptr : l_it->second;
}

void addNamed(const ObjectPtr& i_object) {
  if (!i_object->m_name.empty()) table().m_named[{i_object->m_kind, i_object->m_name}] = i_object;
}

void removeNamed(const Object& i_object) {
  if (i_object.m_name.empty()) return;
  Table& l_table = table();
  auto l_it = l_table.m_named.find({i_object.m_kind, i_object.m_name});
  // The identity check keeps an object from removing the entry of another one that now bears its
  // name.
  if (l_it != l_table.m_named.end() && l_it->second.get() == &i_object) l_table.m_named.erase(l_it);
}

// An object with two handles fills two slots, so i_fn runs on it twice and has to tolerate that.
// It must not add handles either, since a growing vector would break this loop.
void forEachObject(const std::function<void(Object&)>& i_fn) {
  for (Slot& l_slot : table().m_slots) {
    if (l_slot.m_object) i_fn(*l_slot.m_object);
  }
}

void addArray(HANDLE* i_array, int i_count) { table().m_arrays[i_array] = i_count; }

int arrayCount(HANDLE* i_array) {
  Table& l_table = table();
  auto l_it = l_table.m_arrays.find(i_array);
  return l_it == l_table.m_arrays.end() ? 0 : l_it->second;
}

void removeArray(HANDLE* i_array) { table().m_arrays.erase(i_array); }

}  // namespace tessel
