#include "console/signals_held.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>

namespace reelbox {
namespace {

volatile sig_atomic_t g_delivered = 0;

void NoteDelivery(int signal) { g_delivered = signal; }

/// Counts the deliveries of SIGUSR1 and SIGUSR2 while it lives, and puts their handlers back.
class DeliveriesNoted {
 public:
  DeliveriesNoted() {
    g_delivered = 0;
    struct sigaction note {};
    note.sa_handler = NoteDelivery;
    sigemptyset(&note.sa_mask);
    ::sigaction(SIGUSR1, &note, &old_usr1_);
    ::sigaction(SIGUSR2, &note, &old_usr2_);
  }
  ~DeliveriesNoted() {
    ::sigaction(SIGUSR1, &old_usr1_, nullptr);
    ::sigaction(SIGUSR2, &old_usr2_, nullptr);
  }

 private:
  struct sigaction old_usr1_ {};
  struct sigaction old_usr2_ {};
};

bool Blocked(int signal) {
  sigset_t mask;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

TEST(SignalsHeld, ASignalHeldWaitsAndIsDeliveredWhenTheHoldGoes) {
  const DeliveriesNoted noted;
  {
    const SignalsHeld held({SIGUSR1});
    EXPECT_EQ(held.Pending(), 0);
    ::raise(SIGUSR1);
    EXPECT_EQ(g_delivered, 0);
    EXPECT_EQ(held.Pending(), SIGUSR1);
  }
  EXPECT_EQ(g_delivered, SIGUSR1);
  EXPECT_FALSE(Blocked(SIGUSR1));
}

TEST(SignalsHeld, OnlyTheSignalsOfItsSetWait) {
  const DeliveriesNoted noted;
  const SignalsHeld held({SIGUSR1});
  ::raise(SIGUSR2);
  EXPECT_EQ(g_delivered, SIGUSR2);
  EXPECT_EQ(held.Pending(), 0);
}

TEST(SignalsHeld, AnInnerHoldGivesBackTheMaskItFound) {
  const DeliveriesNoted noted;
  {
    const SignalsHeld outer({SIGUSR1});
    {
      const SignalsHeld inner({SIGUSR1, SIGUSR2});
      EXPECT_TRUE(Blocked(SIGUSR2));
    }
    EXPECT_TRUE(Blocked(SIGUSR1));
    EXPECT_FALSE(Blocked(SIGUSR2));
    ::raise(SIGUSR1);
    EXPECT_EQ(g_delivered, 0);
  }
  EXPECT_EQ(g_delivered, SIGUSR1);
}

TEST(SignalsHeld, AllSignalsHoldsEveryOneThatCanBeHeld) {
  const DeliveriesNoted noted;
  {
    const SignalsHeld held(AllSignals());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGRTMIN, SIGRTMAX}) {
      SCOPED_TRACE(signal);
      EXPECT_TRUE(Blocked(signal));
    }
    ::raise(SIGUSR2);
    EXPECT_EQ(g_delivered, 0);
    EXPECT_EQ(held.Pending(), SIGUSR2);
  }
  EXPECT_EQ(g_delivered, SIGUSR2);
}

}  // namespace
}  // namespace reelbox
