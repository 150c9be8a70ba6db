// What the program entry hands to the application at start-up.
#pragma once

// Owned by the application from init on.
class ApplicationContext
{
public:
    virtual ~ApplicationContext() = default;
};
