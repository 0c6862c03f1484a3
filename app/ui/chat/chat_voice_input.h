#pragma once
// Voice input in the chat panel: hold the microphone button beside the question box, speak, and
// the recognised text is sent as a question; partial texts show in the box while speaking.

class AsrStreamService;
class ChatPanel;
class VoiceInput;

// Puts the microphone button into the panel's input row. The recognition service is the panel's
// (made here when none is given). The button is grey while the coach is busy or nobody is signed in.
VoiceInput *attachVoiceInput(ChatPanel *panel, AsrStreamService *asr = nullptr);
