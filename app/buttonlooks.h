/*
 * Keeps the captions and Qt style sheets for the panel's big buttons, its two-state link button
 * and a few labels as inline constexpr strings. A widget can take them as its text and style
 * sheet. Most captions sit next to the style they go with, so a button that changes state takes
 * both. Only colours differ among the four big-button sheets; their shape is the same.
 */
#pragma once

// The looks of the panel's big buttons and labels: style sheets used exactly as
// the panel has always shown them, kept in one place.

namespace Looks {

// Start and Stop share one shape: 20px bold text, 12px radius, 12px by 20px padding and 100px
// minimum width. Swapping caption and style together changes only colour and text, never the
// button's size.
inline constexpr const char *StartCaption = "▶ СТАРТ";
// Each big-button sheet has three states. Normally a four-stop gradient runs from light at the top
// to dark at the bottom. On hover every stop moves one step lighter (#4a8f4a becomes #5a9f5a). On
// press the stops are reversed, and padding becomes 14px on top and 10px below, so the caption
// drops 2px while the height stays that of 12px plus 12px. Qt's style engine does not draw
// box-shadow, and DesktopSetup's message filter drops the warning about it.
inline constexpr const char *StartStyle =
    "QPushButton {   background: qlineargradient(x1:0, y1:0, x2:0, y2:1,       stop:0 #4a8f4a, stop:0.3 "
    "#3a7f3a, stop:0.6 #2a6f2a, stop:1 #1a5f1a);   color: white;   font-weight: bold;   font-size: 20px;   "
    "border: 1px solid #1a4a1a;   border-radius: 12px;   padding: 12px 20px;   min-width: 100px;   "
    "box-shadow: 4px 6px 10px rgba(0,0,0,0.5);   border-top: 2px solid rgba(255,255,255,0.3);   "
    "border-bottom: 3px solid rgba(0,0,0,0.4);}"
    "QPushButton:hover {   background: qlineargradient(x1:0, y1:0, x2:0, y2:1,       stop:0 #5a9f5a, "
    "stop:0.3 #4a8f4a, stop:0.6 #3a7f3a, stop:1 #2a6f2a);   box-shadow: 4px 8px 14px rgba(0,0,0,0.6);}"
    "QPushButton:pressed {   background: qlineargradient(x1:0, y1:0, x2:0, y2:1,       stop:0 #1a5f1a, "
    "stop:0.3 #2a6f2a, stop:0.6 #3a7f3a, stop:1 #4a8f4a);   padding-top: 14px;   padding-bottom: 10px;   "
    "box-shadow: 1px 2px 4px rgba(0,0,0,0.4);}";

inline constexpr const char *StopCaption = "⏹ СТОП";
inline constexpr const char *StopStyle =
    "QPushButton {   background: qlineargradient(x1:0, y1:0, x2:0, y2:1,       stop:0 #c45a5a, stop:0.3 "
    "#b44a4a, stop:0.6 #a43a3a, stop:1 #942a2a);   color: white;   font-weight: bold;   font-size: 20px;   "
    "border: 1px solid #7a2a2a;   border-radius: 12px;   padding: 12px 20px;   min-width: 100px;   "
    "box-shadow: 4px 6px 10px rgba(0,0,0,0.5);   border-top: 2px solid rgba(255,255,255,0.3);   "
    "border-bottom: 3px solid rgba(0,0,0,0.4);}"
    "QPushButton:hover {   background: qlineargradient(x1:0, y1:0, x2:0, y2:1,       stop:0 #d46a6a, "
    "stop:0.3 #c45a5a, stop:0.6 #b44a4a, stop:1 #a43a3a);   box-shadow: 4px 8px 14px rgba(0,0,0,0.6);}"
    "QPushButton:pressed {   background: qlineargradient(x1:0, y1:0, x2:0, y2:1,       stop:0 #942a2a, "
    "stop:0.3 #a43a3a, stop:0.6 #b44a4a, stop:1 #c45a5a);   padding-top: 14px;   padding-bottom: 10px;   "
    "box-shadow: 1px 2px 4px rgba(0,0,0,0.4);}";

// Unlike the coloured buttons, the dispenser sheet uses a light grey gradient with dark text
// (#1e1e2e). Its top highlight is stronger (0.6 opacity against 0.3) and its bottom shadow weaker
// (0.2 against 0.4).
inline constexpr const char *DispenserCaption = "ДОЗАТОР";
inline constexpr const char *DispenserStyle =
    "QPushButton {   background: qlineargradient(x1:0, y1:0, x2:0, y2:1,       stop:0 #e8e8e8, stop:0.3 "
    "#d8d8d8, stop:0.6 #c8c8c8, stop:1 #b8b8b8);   color: #1e1e2e;   font-weight: bold;   font-size: 20px;   "
    "border: 1px solid #9a9a9a;   border-radius: 12px;   padding: 12px 20px;   min-width: 100px;   "
    "box-shadow: 4px 6px 10px rgba(0,0,0,0.5);   border-top: 2px solid rgba(255,255,255,0.6);   "
    "border-bottom: 3px solid rgba(0,0,0,0.2);}"
    "QPushButton:hover {   background: qlineargradient(x1:0, y1:0, x2:0, y2:1,       stop:0 #f0f0f0, "
    "stop:0.3 #e0e0e0, stop:0.6 #d0d0d0, stop:1 #c0c0c0);   box-shadow: 4px 8px 14px rgba(0,0,0,0.6);}"
    "QPushButton:pressed {   background: qlineargradient(x1:0, y1:0, x2:0, y2:1,       stop:0 #b8b8b8, "
    "stop:0.3 #c8c8c8, stop:0.6 #d8d8d8, stop:1 #e8e8e8);   padding-top: 14px;   padding-bottom: 10px;   "
    "box-shadow: 1px 2px 4px rgba(0,0,0,0.4);}";

// The vacuum sheet is a teal gradient with the same geometry and the same three states as the
// others.
inline constexpr const char *VacuumCaption = "ВАКУУМАТОР";
inline constexpr const char *VacuumStyle =
    "QPushButton {   background: qlineargradient(x1:0, y1:0, x2:0, y2:1,       stop:0 #5fb8b8, stop:0.3 "
    "#4fa8a8, stop:0.6 #3f9898, stop:1 #2f8888);   color: white;   font-weight: bold;   font-size: 20px;   "
    "border: 1px solid #2a6a6a;   border-radius: 12px;   padding: 12px 20px;   min-width: 100px;   "
    "box-shadow: 4px 6px 10px rgba(0,0,0,0.5);   border-top: 2px solid rgba(255,255,255,0.3);   "
    "border-bottom: 3px solid rgba(0,0,0,0.4);}"
    "QPushButton:hover {   background: qlineargradient(x1:0, y1:0, x2:0, y2:1,       stop:0 #6fc8c8, "
    "stop:0.3 #5fb8b8, stop:0.6 #4fa8a8, stop:1 #3f9898);   box-shadow: 4px 8px 14px rgba(0,0,0,0.6);}"
    "QPushButton:pressed {   background: qlineargradient(x1:0, y1:0, x2:0, y2:1,       stop:0 #2f8888, "
    "stop:0.3 #3f9898, stop:0.6 #4fa8a8, stop:1 #5fb8b8);   padding-top: 14px;   padding-bottom: 10px;   "
    "box-shadow: 1px 2px 4px rgba(0,0,0,0.4);}";

// The autonomous and link looks are small flat buttons with a 4px radius and 4px padding. Each has
// no pressed state, and its hover colour is one step lighter.
inline constexpr const char *AutonomousCaption = "🔓 АВТОНОМНЫЙ";
inline constexpr const char *AutonomousStyle =
    "QPushButton {   background-color: #4a8f4a;   color: white;   border: 1px solid #2a5f2a;   "
    "border-radius: 4px;   padding: 4px;}"
    "QPushButton:hover {   background-color: #5a9f5a;}";

inline constexpr const char *LinkCaption = "🔒 LINK";
inline constexpr const char *LinkStyle = "QPushButton {   background-color: #c45a5a;   color: white;   "
                                         "border: 1px solid #8a3a3a;   border-radius: 4px;   padding: 4px;}"
                                         "QPushButton:hover {   background-color: #d46a6a;}";

// Both ID label styles have the same colour and weight, so switching from start to reported only
// grows the text from 16px to 20px.
inline constexpr const char *IdLabelStartStyle = "color: #1e1e2e; font-weight: bold; font-size: 16px;";
inline constexpr const char *IdLabelReportedStyle = "color: #1e1e2e; font-weight: bold; font-size: 20px;";
// With no profile the label is only greyed. A loaded profile shows light bold text on a dark
// rounded panel with a border.
inline constexpr const char *NoProfileLabelStyle = "color: #6c7086;";
inline constexpr const char *LoadedProfileLabelStyle =
    "color: #cdd6f4; font-weight: bold; font-size: 13px; background-color: #1a1a2e; padding: 6px 12px; "
    "border-radius: 6px; border: 1px solid #45475a;";

} // namespace Looks
