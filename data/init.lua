-- Default work directory: what the client runs at start-up.
g_logger.info("veskar: default work directory loaded")
