// The list records an answer embeds. They belong to the XML message model; until that module
// is in the tree they are declared here with the same fields, in the same order.
#pragma once

#include <string>

struct UserFeedbackMessage {
  int m_biometricPosition;
  int m_action;               // ActionType code
  const char* m_description;  // not owned; null = no description
};

struct BiometricQuality {
  int m_biometricPosition;  // 0 = none given
  int m_score;
};

struct BiometricBoundingBox {
  int m_biometricPosition;
  int m_startingColumn;
  int m_startingLine;
  int m_width;
  int m_height;
};

// A new 36-character request identifier.
std::string newRequestId();
