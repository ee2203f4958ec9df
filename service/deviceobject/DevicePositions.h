// What each capture position means for the scanner: fingers, LED and LED animation.
#pragma once

struct CapturePositionInfo {
  int m_fingers;               // fingers expected on the glass
  int m_led;                   // LED lit at the start, -1 for none
  unsigned char m_liveAction;  // answer of the live callback in LED mode Auto
};

CapturePositionInfo capturePositionInfo(int i_position);

// LED state of a lit, steady, green LED.
constexpr unsigned int DO_LED_GREEN = 5;
constexpr unsigned int DO_LED_COUNT = 14;
