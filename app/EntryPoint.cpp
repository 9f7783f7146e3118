#include "app/Main.h"

static juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new VelmoraApplication();
}

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
