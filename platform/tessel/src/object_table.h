// Tessel's process-wide object table: named mutexes and events behind generation-checked
// handles. One lock and one condition variable guard every object; waits are rare and short-
// lived enough that a single lock keeps the wait-any logic simple and race-free.
#pragma once

#include "tessel.h"

#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace tessel {

enum class Kind { Mutex, Event };

struct Object {
  Kind m_kind = Kind::Event;
  std::string m_name;  // empty: unnamed
  int m_handles = 0;   // open handles; the object leaves the name map at 0
  bool m_closed = false;

  // Event state.
  bool m_manualReset = false;
  bool m_signalled = false;

  // Mutex state: owning thread (0 none), recursion depth, lock file of a named mutex.
  uint64_t m_owner = 0;
  uint32_t m_depth = 0;
  bool m_abandoned = false;  // its owner thread ended without releasing it
  int m_lockFd = -1;
  std::string m_lockPath;
};

using ObjectPtr = std::shared_ptr<Object>;

struct Table;

// The one table, never destroyed (threads may still run at exit). Reset in a forked child.
Table& table();
std::unique_lock<std::mutex> lockTable();
std::condition_variable& tableChanged();

// All of the following require the table lock.
HANDLE addHandle(const ObjectPtr& i_object);
ObjectPtr resolve(HANDLE i_handle);
// Removes the handle; returns its object when that was the object's last handle.
ObjectPtr removeHandle(HANDLE i_handle, bool* o_found);
ObjectPtr findNamed(Kind i_kind, const std::string& i_name);
void addNamed(const ObjectPtr& i_object);
void removeNamed(const Object& i_object);
// Runs i_fn on every object that has a handle.
void forEachObject(const std::function<void(Object&)>& i_fn);
// Event arrays handed out by createWindowsEventsArray, with their slot counts.
void addArray(HANDLE* i_array, int i_count);
int arrayCount(HANDLE* i_array);  // 0 when i_array is not one of ours
void removeArray(HANDLE* i_array);

// Thread identity: nonzero, unique for the life of the process.
uint64_t currentThread();

}  // namespace tessel
